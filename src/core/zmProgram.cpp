/*
 * Ties the inherited start and stop steps to the core client. Construct looks up the core's type
 * library, InitObjects sets up the log, and InitConnection and DoneConnection call Connect and
 * Disconnect around the program's work. FClient is the shared state: Connect fills it and
 * Disconnect empties it, so either can be repeated.
 */
#include "core/zmProgram.h"

#include "core/zmResStrings.h"
#include "platform/AnsiText.h"
#include "platform/Directories.h"

#include <stdexcept>
#include <utility>

TZMProgram::TZMProgram(TProgramStart AStart) : TProgramLog(std::move(AStart))
{
}

void TZMProgram::Construct()
{
    TProgramLog::Construct();
    ComPtr<ITypeLib> coreTypeLib;
    if (Succeeded(LoadRegTypeLib(ZM_Core_TLB, 0, WideToUtf8(FExeDir), coreTypeLib))) FCoreTypeLib = coreTypeLib;
}

void TZMProgram::InitObjects()
{
    TProgramLog::InitObjects();
    FLogDir = Utf8ToWide(ProgramLogDir(WideToUtf8(FExeDir), WideToUtf8(FModuleName)));
    FLogTypes = LogTypeBit(lFile) | LogTypeBit(lWindow) | LogTypeBit(lLogSystem);
}

bool TZMProgram::InitConnection()
{
    LogRes(rsCoreConnectionInit);
    // The result is not used: a failed connection is logged and the start goes on.
    Connect();
    return TProgramLog::InitConnection();
}

bool TZMProgram::DoneConnection(std::int32_t ACode)
{
    Disconnect();
    return TProgramLog::DoneConnection(ACode);
}

bool TZMProgram::Connect()
{
    // One user action: a core or a bus that does not answer costs one
    // timeout at most, the rest fails at once; the next Connect asks again.
    const TServerActionScope action;
    // The callback captures this, so the client must not outlive the program object.
    if (!FClient) FClient = TZMCoreClient::Create([this](TLogGroupMessage AGroup, TLogTypeMessage AType,
                                                         std::string_view AStrMsg, const TParams& AParams) {
        return Log(AGroup, AType, AStrMsg, AParams);
    });
    try {
        FClient->Connect();
        const ComPtr<ICore_Work>& work = FClient->Work();
        if (!work) throw std::runtime_error("the Work service of the core is not held");
        // OleCheck turns a negative status into an exception, so it ends in the same handler as a
        // missing Work service, with FClient still held.
        OleCheck(work->RegisterModule(FModuleId, FModuleName));
        LogRes(rsCoreConnectionInitialised);
        return true;
    } catch (...) {
        LogRes(rsCoreConnectionNotInitialised);
        return false;
    }
}

void TZMProgram::Disconnect()
{
    // release() empties FClient before Release runs, so Client() gives null during that call.
    if (FClient) FClient.release()->Release();
}

void TZMProgram::LogRes(std::uint16_t AId)
{
    Log(lgGeneral, ltInformation, WideToAnsi(LoadResString(AId)));
}
