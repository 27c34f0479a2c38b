// The program as it runs (RunTasksProgram), with a script that plays the
// user: ZM_FAULT_SCRIPT names it.
//   exit     the session ends at once (a shutdown signal)
//   repair   ends once the repaired file's save came back (at once when the
//            load repaired nothing)
//   add      adds a task and ends once its save came back
//   replace  another program replaces the task file, then as add
//   add-exit adds a task and ends at once, so the exit's save is its first
#include "app/ProgramMain.h"
#include "app/unMain.h"
#include "platform/DateTime.h"

#include <QObject>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The text another program leaves; written by system calls of their own, so
// none of it counts as the program's.
constexpr std::string_view kOtherVersion = "1\r\n\r\nother\r\nanother program\r\n\r\n14.12.2026\r\n14.12.2026\r\n";

void ReplaceAsAnotherProgram()
{
    const char* temp = "DataBase/other-program.tmp";
    const int file = static_cast<int>(::syscall(SYS_openat, AT_FDCWD, temp, O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (file < 0) return;
    (void)::syscall(SYS_write, file, kOtherVersion.data(), kOtherVersion.size());
    (void)::syscall(SYS_close, file);
    if (::syscall(SYS_rename, temp, "DataBase/tasks.txt") != 0) return;
    // Tells the test the old records are gone with the old file.
    (void)::syscall(SYS_close, ::syscall(SYS_openat, AT_FDCWD, "replaced", O_WRONLY | O_CREAT, 0644));
}

void EndSession() { std::raise(SIGTERM); }

void EndAfterTheNextSave(TfmMain& AWindow)
{
    QObject::connect(AWindow.Saving(), &TTaskSaving::Written, &AWindow, [] { EndSession(); },
                     static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
}

// Through the task list's door, as the editor's Ok does.
void AddTheTask(TfmMain& AWindow)
{
    const TDateTime start = EncodeDateTime({2026, 12, 20, 9, 0, 0, 0});
    AWindow.Program()->TaskModel()->Add({u"added", u"added by the script", u"", start, start + 1},
                                        TChangeSource::User);
}

void AddTask(TfmMain& AWindow)
{
    EndAfterTheNextSave(AWindow);
    AddTheTask(AWindow);
}

void Play(TfmMain& AWindow, std::string_view AScript)
{
    if (AScript == "add-exit") {
        AddTheTask(AWindow);
        EndSession();
        return;
    }
    AWindow.Saving()->SetDelayMs(0);
    const TTaskLoadReport& load = AWindow.Program()->LoadReport();
    if (AScript == "repair" && load.Repaired && !load.Errno) {
        EndAfterTheNextSave(AWindow);
        return;
    }
    if (AScript == "add") return AddTask(AWindow);
    if (AScript == "replace") {
        ReplaceAsAnotherProgram();
        return AddTask(AWindow);
    }
    QTimer::singleShot(0, &AWindow, [] { EndSession(); });
}

} // namespace

int main(int argc, char* argv[])
{
    const char* script = std::getenv("ZM_FAULT_SCRIPT");
    const std::string chosen = script ? script : "exit";
    return RunTasksProgram(argc, argv, [chosen](TfmMain& AWindow) { Play(AWindow, chosen); });
}
