#pragma once
// Reading a data file in one go and replacing it all or nothing, so a crash,
// a full disk or a missing permission never leaves half a file behind.
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

// A whole file's bytes, read without clearing the buffer first.
struct TFileBytes {
    std::unique_ptr<char[]> Data;
    std::size_t Size = 0;
    std::string_view View() const { return {Data.get(), Size}; }
};

// What tells one version of a file from another: a file replaced by a new one
// gets a new inode, one written in place a new size or modification time.
struct TFileStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    std::timespec Modified{};
    bool operator==(const TFileStamp& AOther) const;
};
// The stamp of the file APath names (through a symbolic link); Exists is
// false when there is none.
TFileStamp StampOf(const std::string& APath);

// Not an errno: the path names a FIFO, a device or a socket, which is never
// opened as a data file (opening one can block or have effects of its own).
inline constexpr int kNotRegularFile = 10000;

// errno of a failed step (or kNotRegularFile), 0 on success.
struct TFileResult {
    int Errno = 0;       // the file is as it was when this is not 0
    int BackupErrno = 0; // the file was replaced, but its previous bytes were not kept
    int SyncErrno = 0;   // the file was replaced, but its folder could not be flushed
    TFileStamp Stamp;    // the new file's, when it was replaced
    int StaleRemoved = 0; // leftovers of replacements killed part-way, removed
    bool Ok() const { return Errno == 0; }
};

// The system's text for an errno value; kNotRegularFile has a text of its own.
std::string ErrnoText(int AErrno);

struct TReadResult {
    int Errno = 0;
    bool Opened = false; // false: the file could not be opened (a folder or a FIFO is not)
    TFileStamp Stamp;    // the file read, when it was read
    bool Ok() const { return Errno == 0; }
};

// Reads the whole regular file at APath into ABytes (replaced). Anything but a
// regular file is refused without being opened for reading (EISDIR for a
// folder, kNotRegularFile otherwise), and the open never blocks.
TReadResult ReadWholeFile(const std::string& APath, TFileBytes& ABytes);

// Runs once the new bytes are on the disk, just before they replace the file
// (APath resolved through a link); an errno other than 0 calls the
// replacement off, leaving the file as it is.
using TBeforeReplace = std::function<int(const std::string& APath)>;

// Replaces the file at APath with ABytes: a temporary file beside it is
// written, flushed and renamed over it, and the folder is flushed. Any failure
// before the rename leaves APath untouched and removes the temporary file. A
// file that exists but may not be written is refused (EACCES), as opening it
// for writing would be, and so is anything but a regular file; a symbolic link
// is written through. When ABackupPath is not empty and APath exists, its
// previous bytes are kept there (one generation) before it is replaced.
// Temporary files beside the two that belong to processes no longer running
// are removed first.
TFileResult ReplaceFileContents(const std::string& APath, std::string_view ABytes,
                                const std::string& ABackupPath = {}, const TBeforeReplace& ABeforeReplace = {});

// Takes a file's next bytes; false once writing has failed (what follows is
// dropped).
using TByteSink = std::function<bool(std::string_view)>;
// Hands a file's bytes, in order, to the sink it is given.
using TByteSource = std::function<void(const TByteSink&)>;

// ReplaceFileContents with the bytes made while they are written, so a large
// file never has to be held whole. Something thrown by ASource leaves APath
// untouched, removes the temporary file and passes on.
TFileResult ReplaceFileContentsFrom(const std::string& APath, const TByteSource& ASource,
                                    const std::string& ABackupPath = {}, const TBeforeReplace& ABeforeReplace = {});

// Keeps the file at APath (through a symbolic link) also under the name
// ANewPath, which must not exist yet (EEXIST): a second link where the file
// system has them, a copy where not. 0 or the errno of the failure.
int KeepCopyAs(const std::string& APath, const std::string& ANewPath);

// Removes the temporary files beside APath that a replacement of it left
// when its process was killed ("<name>.tmp<pid>-<n>" of a pid no longer
// running); answers how many went.
int RemoveStaleTemporaries(const std::string& APath);

// Test seam: while AErrno is not 0, writing the bytes of any file in AFolder
// fails with it, as on a full disk. An empty AFolder ends it.
void InjectWriteErrnoForTests(const std::string& AFolder, int AErrno);
