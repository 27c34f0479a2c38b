// ZM_Tasks: the application object, the main window and the message loop.
#include "ShutdownSignals.h"
#include "unAbout.h"
#include "unMain.h"
#include "ipc/BusTransport.h"

#include <QApplication>

#include <cstdio>
#include <exception>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setWindowIcon(ApplicationIcon());
    try {
        // Local servers (the core, the log service) come from the session
        // bus; without one they are simply absent.
        TBusResolverScope bus(TBusTransport::SessionBus());
        // Handled before the window exists, so an early request waits in the
        // socket pair instead of ending the process without its exit path.
        TShutdownSignals shutdownSignals;
        TfmMain fmMain;
        shutdownSignals.CloseOnRequest(&fmMain);
        fmMain.show();
        return application.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "ZM_Tasks: %s\n", error.what());
        return 1;
    }
}
