/*
 * Runs the life of the program object and its way to the log. Construct takes the switches and
 * names from the start data, makes the object current and has InitObjects create the lock; Init
 * then runs the log and connection steps, which here just answer true. Messages pass from Log
 * through SafeLog, which takes the lock, to DoLog, which hands them to FLogs; -1 comes back when
 * the lock or the set is absent. Release ends it all and deletes the object.
 */
#include "program/Program.h"

#include "log/unGlobals.h"
#include "log/unLogGlobals.h"
#include "platform/AnsiText.h"
#include "platform/Directories.h"
#include "platform/NeverRaises.h"
#include "platform/ProcessInfo.h"

#include <atomic>
#include <utility>

namespace {

// Does not own the object; a later Construct of another program takes its place here.
std::atomic<TProgram*> GCurrent{nullptr};

void ResetCurrent(TProgram* AProgram)
{
    // Clears the pointer only while it still names this program, so one that has since become
    // current stays. On a mismatch the exchange writes to AProgram, which is just a local copy.
    GCurrent.compare_exchange_strong(AProgram, nullptr);
}

// Switch names are plain ASCII, so ASCII case folding matches them exactly.
bool SameTextAscii(std::u16string_view A, std::u16string_view B)
{
    if (A.size() != B.size()) return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char16_t a = A[i], b = B[i];
        if (a >= u'a' && a <= u'z') a -= u'a' - u'A';
        if (b >= u'a' && b <= u'z') b -= u'a' - u'A';
        if (a != b) return false;
    }
    return true;
}

// A parameter "-NAME" or "/NAME", the whole rest equal to the name.
bool SwitchGiven(const std::vector<std::string>& AParams, TProgramSwitch ASwitch)
{
    for (const std::string& param : AParams) {
        if (param.empty() || (param.front() != '-' && param.front() != '/')) continue;
        if (SameTextAscii(Utf8ToWide(std::string_view(param).substr(1)), SwitchNames.Wide(ASwitch))) return true;
    }
    return false;
}

} // namespace

// TLoggerObject -------------------------------------------------------------------

bool TLoggerObject::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                        const TParams& AParams)
{
    if (!OnLog) return false;
    return NeverRaises([&] { return OnLog(AGroup, AType, AStrMsg, AParams); }, false);
}

// TProgramStart -------------------------------------------------------------------

TProgramStart TProgramStart::FromProcess()
{
    return {CommandLineParams(), ProgramFilePath()};
}

void TProgramRelease::operator()(TProgram* AProgram) const
{
    // Release has destroyed the object whatever happened; a deleter cannot raise.
    NeverRaises([&] { AProgram->Release(); });
}

// TProgram ------------------------------------------------------------------------

TProgram::TProgram(TProgramStart AStart) : FStart(std::move(AStart))
{
}

TProgram::~TProgram()
{
    // No finishing steps here: the set only goes while the object is current.
    FLogs = nullptr;
    ResetCurrent(this);
}

TProgram* TProgram::Current()
{
    return GCurrent.load();
}

void TProgram::Construct()
{
    const std::vector<std::string>& params = FStart.Params;
    FConsole = SwitchGiven(params, psConsole);
    FDebug = SwitchGiven(params, psDebug);
    FSilent = SwitchGiven(params, psSilent);
    FSplash = !SwitchGiven(params, psNoSplash);
    FTeach = SwitchGiven(params, psTeach);

    FExePath = Utf8ToWide(FStart.ExePath);
    FExeName = Utf8ToWide(ExtractFileName(FStart.ExePath));
    FExeDir = Utf8ToWide(ExtractFileDir(FStart.ExePath));
    const std::size_t dot = FExeName.rfind(u'.');
    // Only the last extension goes: "a.b.exe" gives "a.b".
    FModuleName = dot == std::u16string::npos ? FExeName : FExeName.substr(0, dot);

    // The object is current before InitObjects runs, so code called from there can already reach
    // it through Current.
    GCurrent.store(this);
    InitObjects();
}

bool TProgram::Log(TLogGroupMessage AGroup, TLogTypeMessage AType, std::string_view AStrMsg,
                   const TParams& AParams)
{
    return SafeLog(AGroup, AType, AnsiToWide(AStrMsg), AParams) >= 0;
}

bool TProgram::Ready()
{
    return true;
}

void TProgram::Refresh()
{
}

bool TProgram::Init()
{
    Log(lgGeneral, ltInformation, WideToAnsi(u"Инициализация программы"));
    // Both results are kept before they are combined, so the connection is tried even when the log
    // step fails.
    const bool logReady = InitLog();
    const bool connectionReady = InitConnection();
    Log(lgGeneral, ltInformation, WideToAnsi(u"Программа инициализирована"));
    return logReady && connectionReady;
}

void TProgram::Release()
{
    // The object goes even when DoneObjects raises; the failure passes on.
    std::unique_ptr<TProgram> self(this);
    try {
        DoneObjects();
    } catch (...) {
        // Withdrawn before self deletes the object during unwinding, so Current does not hand out
        // a destroyed program.
        ResetCurrent(this);
        throw;
    }
    ResetCurrent(this);
}

std::int32_t TProgram::SafeLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                               const TParams& AParams)
{
    // Outside InitObjects..DoneObjects there is no lock and the message is dropped.
    if (!FLock) return -1;
    // The mutex is recursive, so a thread that logs again while its own message is being handled
    // does not lock itself out.
    std::lock_guard<std::recursive_mutex> guard(*FLock);
    return DoLog(AGroup, AType, AMsg, AParams);
}

std::int32_t TProgram::DoLog(TLogGroupMessage AGroup, TLogTypeMessage AType, std::u16string_view AMsg,
                             const TParams& AParams)
{
    return FLogs ? FLogs->LogW(AGroup, AType, AMsg, AParams) : -1;
}

bool TProgram::DoCommand(std::u16string_view)
{
    return false;
}

void TProgram::InitObjects()
{
    FLock = std::make_unique<std::recursive_mutex>();
}

void TProgram::DoneObjects()
{
    // From here on SafeLog answers -1.
    FLock.reset();
}

bool TProgram::InitLog()
{
    return true;
}

bool TProgram::InitConnection()
{
    return true;
}

bool TProgram::DoneConnection(std::int32_t)
{
    return true;
}

// FLogs is emptied before Close is called, so a message logged through DoLog meanwhile gets -1
// instead of reaching a set that is closing, and a second call finds nothing to close.
bool TProgram::DoneLog()
{
    // The set goes also when closing it raises.
    if (const ComPtr<TLogDocuments> logs = std::exchange(FLogs, nullptr)) logs->Close();
    return true;
}

bool TProgram::DoneProgram()
{
    return true;
}
