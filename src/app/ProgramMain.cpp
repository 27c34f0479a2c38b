#include "app/ProgramMain.h"

#include "app/ApplicationIcon.h"
#include "app/CalendarCommand.h"
#include "app/CommandLineHelp.h"
#include "app/DataHome.h"
#include "app/MessageBox.h"
#include "app/ShutdownSignals.h"
#include "app/SingleSession.h"
#include "app/SyncCommand.h"
#include "app/WindowPlacement.h"
#include "app/unMain.h"
#include "ipc/BusTransport.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int RunTasksProgram(int argc, char* argv[], const TStartedScript& AStarted)
{
    // Before the application object: the help needs no display.
    const std::vector<std::string> params(argv + std::min(argc, 1), argv + argc);
    if (AsksForHelp(params)) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    // An import or export from the command line needs no display either.
    if (const TCalendarCommand command = ParseCalendarCommand(params); command.Asked()) {
        const QCoreApplication application(argc, argv);
        try {
            return RunCalendarCommand(command, HasDataHomeSwitch(params));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ZM_Tasks: %s\n", error.what());
            return CalendarExit::TasksFailed;
        }
    }
    // A sync from the command line needs no display either.
    if (AsksForSync(params)) {
        const QCoreApplication application(argc, argv);
        try {
            return RunSyncCommand(HasDataHomeSwitch(params));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "ZM_Tasks: %s\n", error.what());
            return SyncExit::TasksFailed;
        }
    }
    QApplication application(argc, argv);
    application.setWindowIcon(ApplicationIcon());
    // Ties the window to the installed menu entry (its icon and name in the
    // desktop's task bar).
    QGuiApplication::setDesktopFileName(QStringLiteral(ZM_DESKTOP_ID));
    try {
        if (HasDataHomeSwitch(TProgramStart::FromProcess().Params)) {
            std::string folder;
            if (const int error = EnterDataHome(folder)) {
                TMessageBox::Tell(nullptr, QMessageBox::Critical, QStringLiteral("Управление заданиями"),
                                  DataHomeFailureText(folder, error));
                return 1;
            }
        }
        // Before any window: a later start on the same task file only brings
        // the running session's window forward.
        TSingleSession session(TZMProgramTasks::TaskFilePath);
        if (const auto start = session.Begin(); start != TSingleSession::TStart::First)
            return start == TSingleSession::TStart::Raised ? 0 : 1;
        // Local servers (the core, the log service) come from the session
        // bus; without one they are simply absent.
        TBusResolverScope bus(TBusTransport::SessionBus());
        // Handled before the window exists, so an early request waits in the
        // socket pair instead of ending the process without its exit path.
        TShutdownSignals shutdownSignals;
        TfmMain fmMain;
        shutdownSignals.CloseOnRequest(&fmMain);
        session.ServeJobs([&fmMain](const QByteArray& AJob, const TSingleSession::TJobReply& AReply) {
            if (AJob == kSyncJob)
                return fmMain.RunHandedSync([AReply](int ACode, const QString& ALine) {
                    AReply(EncodeSyncAnswer(ACode, ALine));
                });
            const std::optional<TCalendarJob> job = DecodeCalendarJob(AJob);
            if (!job) return AReply(EncodeCalendarAnswer({CalendarExit::Usage, "Задание не понято", false}));
            AReply(EncodeCalendarAnswer(fmMain.RunHandedJob(*job)));
        });
        session.ServeWindow(&fmMain, fmMain.Program());
        RestoreWindowPlacement(fmMain);
        fmMain.show();
        if (AStarted) AStarted(fmMain);
        const int code = application.exec();
        SaveWindowPlacement(fmMain);
        // A non-zero code says the tasks did not reach their file; it is
        // taken after the last save, which may have set right an earlier one.
        const TTasksKept kept = fmMain.FinishTasks();
        return code != 0 ? code : ExitCodeOf(kept);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ZM_Tasks: %s\n", error.what());
        return 1;
    }
}
