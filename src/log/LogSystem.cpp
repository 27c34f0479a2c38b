#include "log/LogSystem.h"

#include "platform/AnsiText.h"
#include "platform/Format.h"
#include "platform/NeverRaises.h"

namespace {

// Creates the service and announces the program to it; any failure leaves the
// reference null.
void Join(TOleObject& AService, const char* AProgId, std::int32_t& AId, const std::u16string& AName)
{
    const bool joined = NeverRaises([&] {
        AService = CreateOleObject(AProgId);
        AService.Call(u"RegisterClient", {ByRef(AId), AName});
    });
    if (!joined) AService = nullptr;
}

} // namespace

// --- TClient_LogSystem -----------------------------------------------------------

TClient_LogSystem::TClient_LogSystem(TLogServices AServices, std::int32_t AId, std::string_view AName)
{
    const std::u16string name = AnsiToWide(AName);
    if (AServices & LogServiceBit(smInfo)) Join(FInfo, kLogServiceInfoProgId, AId, name);
    if (AServices & LogServiceBit(smConfig)) Join(FConfig, kLogServiceConfigProgId, AId, name);
    if (AServices & LogServiceBit(smWork)) Join(FWork, kLogServiceWorkProgId, AId, name);
}

TClient_LogSystem::~TClient_LogSystem()
{
    FWork = nullptr;
    FConfig = nullptr;
    FInfo = nullptr;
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
    return NeverRaises([&] {
        const std::u16string text = Format(AMsg, AParams);
        FWork.Call(u"ToLog", {static_cast<std::int32_t>(AType), static_cast<std::int32_t>(AGroup), text});
    });
}

// --- TLogSystem ------------------------------------------------------------------

TLogSystem::TLogSystem(std::int32_t AId, std::string_view AName) : TLogDocument(lLogSystem, nullptr, {})
{
    NeverRaises([&] { FClient = std::make_unique<TClient_LogSystem>(LogServiceBit(smWork), AId, AName); });
}

ComPtr<TLogSystem> TLogSystem::Create(std::int32_t AId, std::string_view AName)
{
    return ComPtr<TLogSystem>(new TLogSystem(AId, AName));
}

std::int32_t TLogSystem::LogW(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                              const TParams& AParams)
{
    if (!FClient) return -1;
    return FClient->ToLogW(AGroup, AType, AMsg, AParams) ? 1 : -1;
}

TLogNode* TLogSystem::AddNode(TLogTypeMessage AType, std::u16string_view AText, std::int32_t, std::int32_t)
{
    NeverRaises([&] { TLogDocument::Log(lgGeneral, AType, "%s", {std::u16string(AText)}); });
    return nullptr;
}
