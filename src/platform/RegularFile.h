#pragma once
// Data files are regular files, opened without ever blocking: a FIFO, a
// device or a socket at the path is refused before it is opened (opening one
// can block or have effects of its own), and the open itself cannot block
// should the path change meanwhile; what was opened is looked at again.
#include "platform/FileErrors.h"
#include "platform/LargePages.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

// What tells one version of a file from another: a file replaced by a new one
// gets a new inode, one written in place a new size or modification time.
struct TFileStamp {
    bool Exists = false;
    int Errno = 0; // why Exists is false: ENOENT (or ENOTDIR) when there is none
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::timespec Modified{};
    bool operator==(const TFileStamp& AOther) const;
};
// The stamp of the file APath names (through a symbolic link); Exists is
// false when there is none, or when it could not be looked at (Errno says
// which).
TFileStamp StampOf(const std::string& APath);

// 0 for a regular file; otherwise the errno such a file is refused with:
// EISDIR for a folder, ELOOP for a symbolic link (as lstat(2) shows one),
// kNotRegularFile for the rest.
int NotRegularErrno(const struct stat& AInfo);

// A descriptor of a regular file, closed with the object.
class TRegularFile {
public:
    TRegularFile() = default;
    ~TRegularFile();
    TRegularFile(TRegularFile&& AOther) noexcept;
    TRegularFile& operator=(TRegularFile&& AOther) noexcept;

    // Whether what was opened is looked at again. Without it, something put
    // in the file's place between the look and the open is opened, though
    // still without blocking: only for a caller that opens the path for each
    // short write, where the second look costs a tenth of the write, and to
    // whom such a file does no harm (written without blocking, never read).
    enum class TRecheck { Yes, No };

    // Opens APath with AFlags of open(2), O_NONBLOCK, O_NOCTTY and O_CLOEXEC
    // added, when it is a regular file, or with O_CREAT when nothing is there
    // (with O_CREAT | O_EXCL only a new file is made, so nothing is looked at
    // first). Anything else is refused without being opened (NotRegularErrno;
    // with O_NOFOLLOW a symbolic link too). A file this object held is closed
    // first.
    TFileStatus Open(const std::string& APath, int AFlags, mode_t AMode = 0666, TRecheck ARecheck = TRecheck::Yes);

    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }
    // The file as it was when it was opened (just before, without the
    // second look; all zero but the type when it was made by the open).
    const struct stat& Info() const { return FInfo; }
    // The file as it is now; Exists is false when that cannot be told
    // (Errno says why).
    TFileStamp Stamp() const;
    // 0, or the errno of close(2): what was written may not have reached
    // the file. Never retried: Linux has let go of the descriptor either way.
    [[nodiscard]] int Close();
    // Makes and opens a new file for writing from a mkostemp(3) template
    // ("name.XXXXXX", the X's replaced in ATemplate).
    TFileStatus CreateUnique(std::string& ATemplate);

private:
    int FFd = -1;
    struct stat FInfo {};
};

// Writes all of ABytes, going on after partial writes and interruptions; 0
// or the errno of the failure.
[[nodiscard]] int WriteAll(int AFd, std::string_view ABytes);

// A whole file's bytes, read without clearing the buffer first.
// In large pages when it is large: a big file is read without a page fault
// for every 4 KB.
struct TFileBytes {
    TLargeBytes Data;
    std::size_t Size = 0;
    std::string_view View() const { return {Data.get(), Size}; }
};

struct [[nodiscard]] TReadResult {
    int Errno = 0;
    std::string Path; // what Errno concerns
    TFileStamp Stamp; // the file read, when it was read
    bool Ok() const { return Errno == 0; }
};

// Reads the whole regular file at APath into ABytes (replaced), opened as
// TRegularFile opens it. A file larger than AMaxBytes, or one that grows
// beyond it while it is read, is EFBIG and leaves ABytes empty.
TReadResult ReadWholeFile(const std::string& APath, TFileBytes& ABytes,
                          std::size_t AMaxBytes = std::numeric_limits<std::size_t>::max());
