#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the user-interface
// thread: the signal pipe's handler only writes a byte, and a socket notifier
// reads it in the event loop. One object at a time; it puts the previous
// handlers back when it goes.
#include "platform/SignalPipe.h"

#include <QObject>

#include <csignal>

class QSocketNotifier;
class QWidget;

class TShutdownSignals : public QObject {
    Q_OBJECT
public:
    explicit TShutdownSignals(QObject* AParent = nullptr);
    ~TShutdownSignals() override;

    // Every request closes AMainWindow with CloseForShutdown.
    void CloseOnRequest(QWidget* AMainWindow);

signals:
    void ShutdownRequested(int ASignal);

private:
    void ReadSignal();

    TSignalPipe FPipe{SIGTERM, SIGINT, SIGHUP};
    QSocketNotifier* FNotifier = nullptr;
};

// Closes AMainWindow the normal way, after answering every open modal dialog
// with Cancel, so the window's exit path runs as if the user had closed it.
// From then on message boxes are not shown (nobody is there to answer).
void CloseForShutdown(QWidget* AMainWindow);
