#pragma once
// Reading a data file in one go and replacing it all or nothing, so a crash,
// a full disk or a missing permission never leaves half a file behind.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// A whole file's bytes, read without clearing the buffer first.
struct TFileBytes {
    std::unique_ptr<char[]> Data;
    std::size_t Size = 0;
    std::string_view View() const { return {Data.get(), Size}; }
};

// errno of a failed step, 0 on success.
struct TFileResult {
    int Errno = 0;       // the file is as it was when this is not 0
    int BackupErrno = 0; // the file was replaced, but its previous bytes were not kept
    int SyncErrno = 0;   // the file was replaced, but its folder could not be flushed
    bool Ok() const { return Errno == 0; }
};

// The system's text for an errno value.
std::string ErrnoText(int AErrno);

struct TReadResult {
    int Errno = 0;
    bool Opened = false; // false: the file could not be opened (a folder cannot)
    bool Ok() const { return Errno == 0; }
};

// Reads the whole file at APath into ABytes (replaced).
TReadResult ReadWholeFile(const std::string& APath, TFileBytes& ABytes);

// Replaces the file at APath with ABytes: a temporary file beside it is
// written, flushed and renamed over it, and the folder is flushed. Any failure
// before the rename leaves APath untouched and removes the temporary file. A
// file that exists but may not be written is refused (EACCES), as opening it
// for writing would be; a symbolic link is written through. When ABackupPath
// is not empty and APath exists, its previous bytes are kept there (one
// generation) before it is replaced.
TFileResult ReplaceFileContents(const std::string& APath, std::string_view ABytes,
                                const std::string& ABackupPath = {});

// Takes a file's next bytes; false once writing has failed (what follows is
// dropped).
using TByteSink = std::function<bool(std::string_view)>;
// Hands a file's bytes, in order, to the sink it is given.
using TByteSource = std::function<void(const TByteSink&)>;

// ReplaceFileContents with the bytes made while they are written, so a large
// file never has to be held whole. Something thrown by ASource leaves APath
// untouched, removes the temporary file and passes on.
TFileResult ReplaceFileContentsFrom(const std::string& APath, const TByteSource& ASource,
                                    const std::string& ABackupPath = {});
