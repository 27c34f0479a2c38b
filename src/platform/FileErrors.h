#pragma once
// How the file layer says what went wrong: the errno of the step that failed
// (or kNotRegularFile) and the path that failure concerns, handed back in
// results that cannot be dropped unread. The file layer raises nothing of
// its own.
#include <string>

// Not an errno: the path names a FIFO, a device or a socket, which is never
// opened as a data file (opening one can block or have effects of its own).
inline constexpr int kNotRegularFile = 10000;

// The system's text for an errno value; kNotRegularFile has a text of its own.
std::string ErrnoText(int AErrno);

// One step of the file layer: 0 or the errno of its failure, and the path the
// failure concerns (empty on success, so success costs no copy of a path).
struct [[nodiscard]] TFileStatus {
    int Errno = 0;
    std::string Path;
    bool Ok() const { return Errno == 0; }
};
