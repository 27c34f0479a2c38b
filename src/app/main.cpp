// ZM_Tasks: the application object, the main window and the message loop.
#include "ApplicationIcon.h"
#include "CommandLineHelp.h"
#include "DataHome.h"
#include "MessageBox.h"
#include "ShutdownSignals.h"
#include "SingleSession.h"
#include "SyncCommand.h"
#include "WindowPlacement.h"
#include "unMain.h"
#include "ipc/BusTransport.h"

#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Before the application object: the help needs no display.
    if (AsksForHelp(std::vector<std::string>(argv + std::min(argc, 1), argv + argc))) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    // A sync from the command line needs no display either.
    if (const std::vector<std::string> params(argv + std::min(argc, 1), argv + argc); AsksForSync(params)) {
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
        session.ServeWindow(&fmMain, fmMain.Program());
        RestoreWindowPlacement(fmMain);
        fmMain.show();
        const int code = application.exec();
        SaveWindowPlacement(fmMain);
        // A non-zero code says the tasks did not reach their file.
        return code != 0 ? code : ExitCodeOf(fmMain.TasksKept());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ZM_Tasks: %s\n", error.what());
        return 1;
    }
}
