#pragma once
// The external log service: TClient_LogSystem joins its Info, Config and Work
// services and sends messages to Work; TLogSystem is the log document that
// owns a client and feeds it every message.
#include "log/unGlobals.h"
#include "log/unLogGlobals.h"
#include "platform/Activation.h"
#include "platform/LogMessage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// A set of log services, bit n for the service of mode n (Info 2, Config 4, Work 8).
using TLogServices = std::uint8_t;
constexpr TLogServices LogServiceBit(TLogServiceMode AMode) { return static_cast<TLogServices>(1u << AMode); }

inline constexpr const char* kLogServiceInfoProgId = "OML_LogSystem.Service_Info";
inline constexpr const char* kLogServiceConfigProgId = "OML_LogSystem.Service_Config";
inline constexpr const char* kLogServiceWorkProgId = "OML_LogSystem.Service_Work";

class TClient_LogSystem {
public:
    // Joins the services of AServices in the order Info, Config, Work: creates
    // each by ProgID and calls its RegisterClient(AId by reference, AName). A
    // service whose creation or registration fails is dropped without a word.
    // AId is one variable for all three: what a service writes back is what
    // the next one receives.
    TClient_LogSystem(TLogServices AServices, std::int32_t AId, std::string_view AName);
    // Releases Work, Config and Info, in this order.
    ~TClient_LogSystem();

    TClient_LogSystem(const TClient_LogSystem&) = delete;
    TClient_LogSystem& operator=(const TClient_LogSystem&) = delete;

    // Formats the message and calls Work's ToLog(type, group, text): the type
    // comes before the group. False without Work, when the format text does
    // not match AParams (nothing is sent) or when the call fails. Never raises.
    bool ToLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg, const TParams& AParams = {});
    // The same for a wide format text, so the text reaches the service without
    // a trip through the ANSI code page.
    bool ToLogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg, const TParams& AParams = {});

private:
    TOleObject FInfo;
    TOleObject FWork;
    TOleObject FConfig;
};

// The log document of the external log service. Created with the Work
// service only; the client goes with the document.
class TLogSystem : public TLogDocument {
public:
    // A client that cannot be created leaves the document without one.
    static ComPtr<TLogSystem> Create(std::int32_t AId, std::string_view AName);

    // 1 when the service took the message, -1 without a client or when it did not.
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override;
    // Hands AText to OnAddToLog (group lgGeneral, as the argument of "%s") and
    // creates no entry.
    TLogNode* AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                      std::int32_t AId) override;

    bool HasClient() const { return FClient != nullptr; }

protected:
    TLogSystem(std::int32_t AId, std::string_view AName);

private:
    std::unique_ptr<TClient_LogSystem> FClient;
};
