#pragma once
// The external log service: TClient_LogSystem joins its Info, Config and Work
// services and sends messages to Work; TLogSystem is the log document that
// feeds it every message through a queue, so the caller never waits for the
// service (LogServiceQueue.h).
#include "log/LogServiceQueue.h"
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
    // Joins again, in the same order and with the same AId variable, the
    // services whose join found them not answering (IsServerStall); a service
    // that is absent or refused the client is not asked again.
    void JoinStalled();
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
    // Sends an already formatted text to Work; the call's status (the join's
    // failure without Work). Never raises.
    HRESULT Send(TLogGroupMessage AGroup, TLogTypeMessage AType, const std::u16string& AText);

    // What Work's join found: S_OK when it is held, S_FALSE when it was not
    // asked for, else the failure.
    HRESULT WorkStatus() const { return FWorkStatus; }

private:
    TOleObject FInfo;
    TOleObject FWork;
    TOleObject FConfig;
    HRESULT FInfoStatus = S_FALSE;
    HRESULT FWorkStatus = S_FALSE;
    HRESULT FConfigStatus = S_FALSE;
    std::int32_t FId;
    std::u16string FName;
};

// The log document of the external log service. Created with the Work
// service only; its queue makes the client (joins the service) on its own
// thread, and the client goes with the document.
class TLogSystem : public TLogDocument {
public:
    // A queue that cannot be made leaves the document without a client.
    static ComPtr<TLogSystem> Create(std::int32_t AId, std::string_view AName, TLogServiceRetry ARetry = {});

    // Formats the message and hands it to the queue without waiting. The
    // answer follows the designed rule from what is known at that moment:
    // -1 when the text does not fit its format (nothing is sent), without a
    // client, when the service is absent, when the queue is full, and while
    // the service is not known to answer (being joined, stalled, or its last
    // call failed; the message still waits for it); 1 when the service
    // answered its last call.
    std::int32_t LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                      const TParams& AParams = {}) override;
    // Hands AText to OnAddToLog (group lgGeneral, as the argument of "%s") and
    // creates no entry.
    TLogNode* AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t AParentId,
                      std::int32_t AId) override;

    bool HasClient() const { return FQueue != nullptr; }
    // Waits until the messages handed over so far have left (tests,
    // benchmarks); true when they have. False at once without a client.
    bool WaitSent(std::chrono::milliseconds ALimit) const;
    TLogServiceQueue::TServiceState ServiceState() const;
    TLogServiceStatistics Statistics() const;

protected:
    TLogSystem(std::int32_t AId, std::string_view AName, TLogServiceRetry ARetry);

private:
    std::unique_ptr<TLogServiceQueue> FQueue;
};
