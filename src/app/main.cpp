// ZM_Tasks: the application object, the main window and the message loop.
#include "ShutdownSignals.h"
#include "unAbout.h"
#include "unMain.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setWindowIcon(ApplicationIcon());
    try {
        // Handled before the window exists, so an early request waits in the
        // socket pair instead of ending the process without its exit path.
        TShutdownSignals shutdownSignals;
        TfmMain fmMain;
        shutdownSignals.CloseOnRequest(&fmMain);
        fmMain.show();
        const int code = application.exec();
        // A non-zero code says the tasks did not reach their file.
        return code != 0 ? code : ExitCodeOf(fmMain.TasksKept());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ZM_Tasks: %s\n", error.what());
        return 1;
    }
}
