#pragma once
// The core connection's messages as a test sees them, a program object that
// records every message reaching its log set, and the core's type library as
// a test recognises it.
#include "core/TypeLib.h"
#include "core/ZM_Core_TLB.h"
#include "core/zmProgram.h"

#include "platform/AnsiText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

struct TMessage {
    TLogTypeMessage Type;
    std::u16string Text;
    bool operator==(const TMessage&) const = default;
};

inline void PrintTo(const TMessage& AMessage, std::ostream* AOut)
{
    *AOut << int(AMessage.Type) << ' ' << WideToUtf8(AMessage.Text);
}

// What reached the program's log set, across program objects.
inline std::vector<TMessage> GMessages;

// Records every message that reaches its log set (group lgGeneral only: the
// core's messages have no other).
class TRecordingProgram : public TZMProgram {
public:
    using TZMProgram::DoneConnection;

protected:
    friend class TProgram;
    explicit TRecordingProgram(TProgramStart AStart) : TZMProgram(std::move(AStart)) {}

    std::int32_t DoLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                       const TParams& AParams) override
    {
        if (!FLogs) return -1;
        GMessages.push_back({AGroup == lgGeneral ? AType : ltNone, Format(AMsg, AParams)});
        return 0;
    }
};

inline const TMessage kInitConnection{ltInformation, u"Инициализация соединения с ядром"};
inline const TMessage kInitialised{ltInformation, u"Соединение с ядром инициализировано"};
inline const TMessage kNotInitialised{ltInformation, u"Соединение с ядром не инициализировано"};
inline const TMessage kProgramInitialised{ltInformation, u"Программа инициализирована"};
inline const TMessage kDetached{ltInformation, u"Отсоединение от ядра ZM"};

inline TMessage Attached(const char16_t* AService)
{
    return {ltInformation, u"Присоединились к " + std::u16string(AService) + u" ядра ZM"};
}

// The error text of a service that could not be obtained for AReason.
inline TMessage AttachFailed(const char16_t* AService, const char16_t* AReason, const char16_t* AClassId)
{
    return {ltError, u"Ошибка при присоединении с " + std::u16string(AService) + u" ярда ZM \"" + AReason +
                         u", ClassID: " + AClassId + u"\" <TZMCoreClient.Create>"};
}

inline constexpr const char16_t* kConfigClassId = u"{5DBCA232-DF88-4197-85C8-18ABFDD3E40B}";
inline constexpr const char16_t* kInfoClassId = u"{D996B673-A148-4647-BBB6-1EEA8CA3A90A}";
inline constexpr const char16_t* kWorkClassId = u"{7BC91E1E-FAF1-4929-B66E-464B00498A31}";

// The error text of a service whose class is not registered.
inline TMessage NotAttached(const char16_t* AService, const char16_t* AClassId)
{
    return AttachFailed(AService, u"Class not registered", AClassId);
}

inline const TMessage kConfigAttached = Attached(u"Config");
inline const TMessage kInfoAttached = Attached(u"Info");
inline const TMessage kWorkAttached = Attached(u"Work");
inline const TMessage kConfigFailed = NotAttached(u"Config", kConfigClassId);
inline const TMessage kInfoFailed = NotAttached(u"Info", kInfoClassId);
inline const TMessage kWorkFailed = NotAttached(u"Work", kWorkClassId);

// The first initialisation's messages when the core offers every service,
// none, or all but Work.
inline const std::vector<TMessage> kConnectedInit = {kInitConnection, kConfigAttached, kInfoAttached,
                                                     kWorkAttached,   kInitialised,    kProgramInitialised};
inline const std::vector<TMessage> kNoCoreInit = {kInitConnection, kConfigFailed, kInfoFailed,
                                                  kWorkFailed,     kConfigFailed, kInfoFailed,
                                                  kWorkFailed,     kNotInitialised, kProgramInitialised};
inline const std::vector<TMessage> kNoWorkInit = {kInitConnection, kConfigAttached, kInfoAttached,  kWorkFailed,
                                                  kWorkFailed,     kNotInitialised, kProgramInitialised};

// Whether ATypeLib says it is the core's type library, version 0.1.
inline ::testing::AssertionResult IsCoreTypeLib(ITypeLib& ATypeLib)
{
    TTypeLibAttr attr;
    if (ATypeLib.GetLibAttr(attr) != S_OK) return ::testing::AssertionFailure() << "GetLibAttr failed";
    if (!(attr.LibId == LIBID_ZM_Core)) return ::testing::AssertionFailure() << "another library";
    if (attr.MajorVersion != 0 || attr.MinorVersion != 1)
        return ::testing::AssertionFailure() << "version " << attr.MajorVersion << '.' << attr.MinorVersion;
    return ::testing::AssertionSuccess();
}
