#pragma once
// Replacing a data file all or nothing, so a crash, a full disk or a missing
// permission never leaves half a file behind, and keeping copies beside it.
// Failures come back as results with the errno and the path they concern;
// nothing here raises but what a caller's byte source raises.
#include "platform/FileErrors.h"
#include "platform/RegularFile.h"

#include <functional>
#include <string>
#include <string_view>

// What one replacement did.
struct [[nodiscard]] TReplaceResult {
    int Errno = 0;         // not 0: the file is as it was
    std::string ErrorPath; // what Errno concerns: the file, the temporary beside it, or what ABeforeReplace named
    int BackupErrno = 0;   // the file was replaced, but its previous bytes were not kept ...
    std::string BackupPath; // ... here
    int SyncErrno = 0;     // the file was replaced, but this folder could not be flushed
    std::string SyncPath;
    TFileStamp Stamp;      // the new file's, when it was replaced
    int StaleRemoved = 0;  // leftovers of replacements killed part-way, removed
    bool Ok() const { return Errno == 0; }
};

// Runs once the new bytes are on the disk, just before they replace the file
// (APath resolved through a link); a failure calls the replacement off,
// leaving the file as it is.
using TBeforeReplace = std::function<TFileStatus(const std::string& APath)>;

// Replaces the file at APath with ABytes: a temporary file beside it is
// written, flushed and renamed over it, and the folder is flushed. Any failure
// before the rename leaves APath untouched and removes the temporary file. A
// file that exists but may not be written is refused (EACCES), as opening it
// for writing would be, and so is anything but a regular file; a symbolic link
// is written through. When ABackupPath is not empty and APath exists, its
// previous bytes are kept there (one generation) before it is replaced.
// Temporary files beside the two that belong to processes no longer running
// are removed first.
TReplaceResult ReplaceFileContents(const std::string& APath, std::string_view ABytes,
                                   const std::string& ABackupPath = {}, const TBeforeReplace& ABeforeReplace = {});

// Takes a file's next bytes; false once writing has failed (what follows is
// dropped).
using TByteSink = std::function<bool(std::string_view)>;
// Hands a file's bytes, in order, to the sink it is given.
using TByteSource = std::function<void(const TByteSink&)>;

// ReplaceFileContents with the bytes made while they are written, so a large
// file never has to be held whole. Something thrown by ASource leaves APath
// untouched, removes the temporary file and passes on.
TReplaceResult ReplaceFileContentsFrom(const std::string& APath, const TByteSource& ASource,
                                       const std::string& ABackupPath = {},
                                       const TBeforeReplace& ABeforeReplace = {});

// Keeps the file at APath (through a symbolic link) also under the name
// ANewPath, which must not exist yet (EEXIST): a second link where the file
// system has them, a copy where not; the folder is flushed after.
TFileStatus KeepCopyAs(const std::string& APath, const std::string& ANewPath);

// Removes the temporary files beside APath that a replacement of it, of its
// backup or of a copy kept beside it left when its process was killed
// ("<name>[<more>].tmp<pid>-<n>" of a pid no longer running); answers how
// many went.
int RemoveStaleTemporaries(const std::string& APath);

// Test seam: while AErrno is not 0, writing the bytes of any file in AFolder
// fails with it, as on a full disk. An empty AFolder ends it.
void InjectWriteErrnoForTests(const std::string& AFolder, int AErrno);
