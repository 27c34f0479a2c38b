#include "ShutdownSignals.h"

#include "MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

int gSignalFds[2] = {-1, -1}; // [0] written by the handler, [1] read by the notifier
struct sigaction gPrevious[kSignals.size()];

extern "C" void WriteSignalByte(int ASignal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(ASignal);
    // Non-blocking: with a full pair enough requests are already waiting.
    [[maybe_unused]] const ssize_t written = ::write(gSignalFds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TShutdownSignals::TShutdownSignals(QObject* AParent) : QObject(AParent)
{
    if (gSignalFds[0] != -1) throw std::logic_error("shutdown signals are already handled");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0)
        throw std::runtime_error("socketpair failed");
    FNotifier = new QSocketNotifier(gSignalFds[1], QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TShutdownSignals::ReadSignal);

    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &gPrevious[i]);
}

TShutdownSignals::~TShutdownSignals()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    delete FNotifier;
    ::close(gSignalFds[0]);
    ::close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
}

void TShutdownSignals::ReadSignal()
{
    unsigned char byte = 0;
    while (::read(gSignalFds[1], &byte, 1) == 1) emit ShutdownRequested(byte);
}

void TShutdownSignals::CloseOnRequest(QWidget* AMainWindow)
{
    connect(this, &TShutdownSignals::ShutdownRequested, AMainWindow, [AMainWindow] { CloseForShutdown(AMainWindow); });
}

void CloseForShutdown(QWidget* AMainWindow)
{
    // Nobody is there to answer what the exit path would ask.
    TMessageBox::SetNobodyToAsk(true);
    // Each dialog's modal run ends when control returns to its event loop;
    // rejecting hides it at once, so the next one becomes the active modal.
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == previous || modal == AMainWindow) break; // one that will not go
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        previous = modal;
    }
    if (AMainWindow) AMainWindow->close();
}
