#pragma once
// Signals turned into bytes on a socket pair, so an event loop handles them
// at its leisure. The handler does only what is safe inside a signal
// handler: one non-blocking write of the signal's number (a full pair means
// enough requests already wait), with errno kept as the interrupted code
// left it. One pipe per process at a time; the previous handlers come back
// when it goes.
#include <initializer_list>
#include <vector>

class TSignalPipe {
public:
    // Handles ASignals from now on. Raises std::logic_error while another
    // pipe exists, std::runtime_error when the socket pair cannot be made.
    explicit TSignalPipe(std::initializer_list<int> ASignals);
    ~TSignalPipe();

    TSignalPipe(const TSignalPipe&) = delete;
    TSignalPipe& operator=(const TSignalPipe&) = delete;

    // Readable when a signal came; for the event loop's notifier.
    int ReadFd() const;
    // The signals received since the last call, in the order they came.
    std::vector<int> Take();

private:
    std::vector<int> FSignals;
};
