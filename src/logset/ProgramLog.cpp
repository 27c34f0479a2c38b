#include "logset/ProgramLog.h"

#include "logset/LogDocumentsAll.h"
#include "platform/AnsiText.h"

#include <utility>

TProgramLog::TProgramLog(TProgramStart AStart) : TProgram(std::move(AStart))
{
}

void TProgramLog::Construct()
{
    TProgram::Construct();
    FLogTypes = LogTypeBit(lFile) | LogTypeBit(lWindow) | LogTypeBit(lLogSystem);
}

bool TProgramLog::InitLog()
{
    const bool result = TProgram::InitLog();
    FLogs = nullptr;
    // A program document in the program's own set would hand every message
    // back to this set without end: the program's set never holds one.
    const TLogTypes types = FLogTypes & ~LogTypeBit(lProgram);
    FLogs = TLogDocumentsAll::Create(nullptr, types, FLogDir, FModuleId, WideToAnsi(FModuleName));
    FLogs->SetOnCommand([this](std::u16string_view AMsg) { return ToWordBool(DoCommand(AMsg)); });
    if (FDebug) FLogs->Show();
    return result;
}

bool TProgramLog::DoneLog()
{
    return TProgram::DoneLog();
}
