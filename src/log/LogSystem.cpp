/*
 * Joins the log service's parts through OLE automation and sends messages to them, turning
 * exceptions into status codes. TClient_LogSystem does the calls and waits for them; TLogSystem is
 * the log document that formats on the caller's thread and leaves the client to a
 * TLogServiceQueue. The statuses kept from joining tell the queue whether to try again or give up.
 */
#include "log/LogSystem.h"

#include "platform/AnsiText.h"
#include "platform/Format.h"
#include "platform/NeverRaises.h"

namespace {

// Runs AAction; its failure status, E_UNEXPECTED for an exception that
// carries none. Never raises.
template <class F>
HRESULT StatusOf(F&& AAction)
{
    // The code is noted before the exception goes on to NeverRaises, which swallows it. An
    // exception whose code is not a failure, such as S_OK, still ends as E_UNEXPECTED.
    HRESULT status = S_OK;
    const bool done = NeverRaises([&] {
        try {
            AAction();
        } catch (const EOleSysError& error) {
            status = error.ErrorCode();
            throw;
        }
    });
    return done || Failed(status) ? status : E_UNEXPECTED;
}

// Creates the service and announces the program to it; any failure leaves the
// reference null. Answers what happened.
HRESULT Join(TOleObject& AService, const char* AProgId, std::int32_t& AId, const std::u16string& AName)
{
    const HRESULT status = StatusOf([&] {
        AService = CreateOleObject(AProgId);
        AService.Call(u"RegisterClient", {ByRef(AId), AName});
    });
    // The object may exist although RegisterClient failed. Dropping it keeps the rule the senders
    // test: a reference that is not null is a registered one.
    if (Failed(status)) AService = nullptr;
    return status;
}

} // namespace

// --- TClient_LogSystem -----------------------------------------------------------

TClient_LogSystem::TClient_LogSystem(TLogServices AServices, std::int32_t AId, std::string_view AName)
    : FId(AId), FName(AnsiToWide(AName))
{
    // FId goes to each Join by reference, so a value written there by one service is what the next
    // one gets.
    if (AServices & LogServiceBit(smInfo)) FInfoStatus = Join(FInfo, kLogServiceInfoProgId, FId, FName);
    if (AServices & LogServiceBit(smConfig)) FConfigStatus = Join(FConfig, kLogServiceConfigProgId, FId, FName);
    if (AServices & LogServiceBit(smWork)) FWorkStatus = Join(FWork, kLogServiceWorkProgId, FId, FName);
}

TClient_LogSystem::~TClient_LogSystem()
{
    FWork = nullptr;
    FConfig = nullptr;
    FInfo = nullptr;
}

// Only services whose last join stalled are tried; joined ones and those that refused stay as they
// are.
void TClient_LogSystem::JoinStalled()
{
    if (IsServerStall(FInfoStatus)) FInfoStatus = Join(FInfo, kLogServiceInfoProgId, FId, FName);
    if (IsServerStall(FConfigStatus)) FConfigStatus = Join(FConfig, kLogServiceConfigProgId, FId, FName);
    if (IsServerStall(FWorkStatus)) FWorkStatus = Join(FWork, kLogServiceWorkProgId, FId, FName);
}

bool TClient_LogSystem::ToLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                              const TParams& AParams)
{
    if (FWork.IsNull()) return false;
    return NeverRaises([&] { return ToLogW(AGroup, AType, AnsiToWide(AStrMsg), AParams); }, false);
}

bool TClient_LogSystem::ToLogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                               const TParams& AParams)
{
    if (FWork.IsNull()) return false;
    std::u16string text;
    if (!NeverRaises([&] { text = Format(AMsg, AParams); })) return false;
    return Succeeded(Send(AGroup, AType, text));
}

HRESULT TClient_LogSystem::Send(TLogGroupMessage AGroup, TLogTypeMessage AType, const std::u16string& AText)
{
    // The failed join's status is passed on, so a caller can tell a stall from a refusal;
    // E_POINTER stands for a Work service with no failure noted.
    if (FWork.IsNull()) return Failed(FWorkStatus) ? FWorkStatus : E_POINTER;
    // The service takes the type before the group, the reverse of this method's parameters.
    return StatusOf(
        [&] { FWork.Call(u"ToLog", {static_cast<std::int32_t>(AType), static_cast<std::int32_t>(AGroup), AText}); });
}

// --- TLogSystem ------------------------------------------------------------------

TLogSystem::TLogSystem(std::int32_t AId, std::string_view AName, TLogServiceRetry ARetry)
    : TLogDocument(lLogSystem, nullptr, {})
{
    // If the queue or its thread cannot be made, FQueue stays null and the other methods answer
    // for that: -1, false, Absent or zero counts.
    NeverRaises([&] {
        FQueue = std::make_unique<TLogServiceQueue>(
            [AId, name = std::string(AName)] {
                return std::make_unique<TClient_LogSystem>(LogServiceBit(smWork), AId, name);
            },
            ARetry);
    });
}

ComPtr<TLogSystem> TLogSystem::Create(std::int32_t AId, std::string_view AName, TLogServiceRetry ARetry)
{
    return ComPtr<TLogSystem>(new TLogSystem(AId, AName, ARetry));
}

std::int32_t TLogSystem::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                              const TParams& AParams)
{
    if (!FQueue) return -1;
    std::u16string text;
    if (!NeverRaises([&] { text = Format(AMsg, AParams); })) return -1;
    const auto known = FQueue->Push(AGroup, AType, std::move(text));
    // Answers 1 only if the service answered its last call. A message taken while it is joining,
    // stalled or failing gives -1 too, though it is queued and may still be sent.
    return known == TLogServiceQueue::TServiceState::Answering ? 1 : -1;
}

// False without a queue, but true for an absent service, where nothing is left to wait for.
bool TLogSystem::WaitSent(std::chrono::milliseconds ALimit) const
{
    return FQueue && FQueue->WaitSent(ALimit);
}

TLogServiceQueue::TServiceState TLogSystem::ServiceState() const
{
    return FQueue ? FQueue->State() : TLogServiceQueue::TServiceState::Absent;
}

TLogServiceStatistics TLogSystem::Statistics() const
{
    return FQueue ? FQueue->Statistics() : TLogServiceStatistics{};
}

TLogNode* TLogSystem::AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t, std::int32_t)
{
    // The text goes in as a parameter of "%s", so a percent sign in it, as in "50% done", is not
    // read as a placeholder.
    NeverRaises([&] { TLogDocument::Log(lgGeneral, AType, "%s", {std::u16string(AText)}); });
    return nullptr;
}
