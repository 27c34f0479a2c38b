#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a Qt signal on the user-interface
// thread: the handler only writes a byte into a socket pair, and a socket
// notifier reads it in the event loop. One object at a time; it puts the
// previous handlers back when it goes.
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

    QSocketNotifier* FNotifier = nullptr;
};

// Closes AMainWindow the normal way, after answering every open modal dialog
// with Cancel, so the window's exit path runs as if the user had closed it.
// From then on message boxes are not shown (nobody is there to answer).
void CloseForShutdown(QWidget* AMainWindow);
