/*
 * Carries signals from their handler to an event loop through a socket pair held in file-wide
 * state, since a signal handler is given no object to work on. The constructor makes the pair
 * before it installs the handler, the handler writes one byte for a signal, and Take reads the
 * bytes back.
 */
#include "platform/SignalPipe.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int gSignalFds[2] = {-1, -1}; // [0] written by the handler, [1] read by the event loop
std::map<int, struct sigaction> gPrevious;

extern "C" void WriteSignalByte(int ASignal)
{
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(ASignal);
    [[maybe_unused]] const ssize_t written = ::write(gSignalFds[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

TSignalPipe::TSignalPipe(std::initializer_list<int> ASignals) : FSignals(ASignals)
{
    if (gSignalFds[0] != -1) throw std::logic_error("signals are already handled by another pipe");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gSignalFds) != 0)
        throw std::runtime_error("socketpair failed");
    struct sigaction action {};
    action.sa_handler = WriteSignalByte;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : FSignals) ::sigaction(signal, &action, &gPrevious[signal]);
}

TSignalPipe::~TSignalPipe()
{
    // The old handlers come back first, so that none of ours writes to a descriptor already
    // closed.
    for (const int signal : FSignals) ::sigaction(signal, &gPrevious[signal], nullptr);
    gPrevious.clear();
    ::close(gSignalFds[0]);
    ::close(gSignalFds[1]);
    gSignalFds[0] = gSignalFds[1] = -1;
}

int TSignalPipe::ReadFd() const
{
    return gSignalFds[1];
}

std::vector<int> TSignalPipe::Take()
{
    std::vector<int> signals;
    // The read end does not block, so an empty pair ends the loop.
    unsigned char byte = 0;
    while (::read(gSignalFds[1], &byte, 1) == 1) signals.push_back(byte);
    return signals;
}
