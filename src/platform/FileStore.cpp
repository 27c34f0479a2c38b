#include "platform/FileStore.h"

#include "platform/Directories.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TInjectedWriteErrno {
    std::mutex Lock;
    std::string Folder;
    int Errno = 0;
};

TInjectedWriteErrno& InjectedWriteErrno()
{
    static TInjectedWriteErrno injected;
    return injected;
}

// The folder's full path without links, so any spelling of it compares.
std::string RealFolder(const std::string& AFolder)
{
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(AFolder.empty() ? "." : AFolder.c_str(), nullptr),
                                                     &std::free);
    return real ? std::string(real.get()) : AFolder;
}

// The errno a test made writing into the folder of APath fail with, or 0.
int InjectedErrnoFor(const std::string& APath)
{
    TInjectedWriteErrno& injected = InjectedWriteErrno();
    const std::lock_guard lock(injected.Lock);
    if (!injected.Errno) return 0;
    return RealFolder(ExtractFileDir(APath)) == injected.Folder ? injected.Errno : 0;
}

// Writes every byte, unless a test made the folder fail.
int WriteAllUnlessInjected(int AFile, std::string_view ABytes, int AInjectedErrno)
{
    if (AInjectedErrno && !ABytes.empty()) return AInjectedErrno;
    return ::WriteAll(AFile, ABytes);
}

// Runs ACreate with fresh names beside ABeside until one is free; ACreate
// answers 0 or the errno of its failure.
template <class F>
int WithUniqueNameBeside(const std::string& ABeside, std::string& AName, F&& ACreate)
{
    const std::string stem = ABeside + ".tmp" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        AName = stem + std::to_string(attempt);
        const int error = ACreate(AName);
        if (error != EEXIST) return error;
    }
    return EEXIST;
}

// A new file beside ABeside holding what ASource hands over, flushed to the
// disk and closed; ATemp names it, or the name that could not be made. On
// failure, or when ASource throws, nothing of it is left.
int WriteTempBeside(const std::string& ABeside, const TByteSource& ASource, const struct stat* AMode,
                    std::string& ATemp, TFileStamp* AStamp = nullptr)
{
    TRegularFile file;
    const int created = WithUniqueNameBeside(ABeside, ATemp, [&](const std::string& AName) {
        return file.Open(AName, O_WRONLY | O_CREAT | O_EXCL, 0666).Errno;
    });
    if (created) return created;
    if (AMode) (void)::fchmod(file.Fd(), AMode->st_mode & 07777); // best effort: keep the old file's mode
    const int injected = InjectedErrnoFor(ATemp);
    int error = 0;
    try {
        ASource([&](std::string_view ABytes) {
            if (!error) error = WriteAllUnlessInjected(file.Fd(), ABytes, injected);
            return error == 0;
        });
    } catch (...) {
        (void)file.Close(); // what it holds goes with it
        ::unlink(ATemp.c_str());
        throw;
    }
    if (!error && ::fsync(file.Fd()) != 0) error = errno;
    if (!error && AStamp) *AStamp = file.Stamp();
    if (const int closed = file.Close(); closed && !error) error = closed;
    if (error) ::unlink(ATemp.c_str());
    return error;
}

TByteSource BytesOf(std::string_view ABytes)
{
    return [ABytes](const TByteSink& ASink) { ASink(ABytes); };
}

TReplaceResult WriteFailure(int AErrno, const std::string& APath)
{
    TReplaceResult result;
    result.Errno = AErrno;
    result.ErrorPath = APath;
    return result;
}

bool LinksUnsupported(int AErrno)
{
    return AErrno == EPERM || AErrno == EOPNOTSUPP || AErrno == EMLINK || AErrno == ENOSYS || AErrno == EXDEV;
}

TFileStatus CopyToTempBeside(const std::string& APath, const std::string& ABeside, std::string& ATemp)
{
    TFileBytes previous;
    if (TReadResult read = ReadWholeFile(APath, previous); !read.Ok()) return {read.Errno, std::move(read.Path)};
    if (const int error = WriteTempBeside(ABeside, BytesOf(previous.View()), nullptr, ATemp)) return {error, ATemp};
    return {};
}

// Makes ATemp a second name of APath; where the file system has no hard
// links, a copy of its bytes.
TFileStatus LinkOrCopyBeside(const std::string& APath, const std::string& ABeside, std::string& ATemp)
{
    const int error = WithUniqueNameBeside(ABeside, ATemp, [&](const std::string& AName) {
        return ::link(APath.c_str(), AName.c_str()) == 0 ? 0 : errno;
    });
    if (!error) return {};
    if (!LinksUnsupported(error)) return {error, ATemp};
    return CopyToTempBeside(APath, ABeside, ATemp);
}

// Keeps the previous bytes of APath as ABackupPath; an older backup stays
// when this fails. 0 or the errno of the failure.
int KeepBackup(const std::string& APath, const std::string& ABackupPath)
{
    std::string temp;
    if (const TFileStatus kept = LinkOrCopyBeside(APath, ABackupPath, temp); !kept.Ok()) return kept.Errno;
    const int error = ::rename(temp.c_str(), ABackupPath.c_str()) == 0 ? 0 : errno;
    // Also after a rename that did nothing: between two names of one file
    // (the backup a second link of the file already) it leaves both.
    ::unlink(temp.c_str());
    return error;
}

// Flushes the folder of APath, so the rename itself survives a crash.
TFileStatus SyncFolderOf(const std::string& APath)
{
    std::string folder = ExtractFileDir(APath);
    if (folder.empty()) folder = ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return {errno, folder};
    const int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    if (!error || error == EINVAL) return {}; // EINVAL: a file system that cannot flush a folder
    return {error, folder};
}

// The file a symbolic link names, so the file is written through the link as
// opening it for writing would; the path itself for anything else.
std::string LinkTarget(const std::string& APath)
{
    struct stat link {};
    if (::lstat(APath.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return APath;
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(APath.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : APath;
}

// "<pid>-<n>" after the temporary files' stem: the pid, or 0 for another name.
pid_t TemporaryOwner(std::string_view ASuffix)
{
    const std::size_t dash = ASuffix.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash == ASuffix.size() - 1 || dash > 9) return 0;
    const auto digits = [](std::string_view APart) {
        return std::all_of(APart.begin(), APart.end(), [](char AChar) { return AChar >= '0' && AChar <= '9'; });
    };
    if (!digits(ASuffix.substr(0, dash)) || !digits(ASuffix.substr(dash + 1))) return 0;
    return static_cast<pid_t>(std::stol(std::string(ASuffix.substr(0, dash))));
}

TFileStatus KeepCopyUnflushed(const std::string& APath, const std::string& ANewPath);

bool ProcessIsGone(pid_t APid)
{
    // EPERM: it runs, under another user.
    return APid > 0 && APid != ::getpid() && ::kill(APid, 0) != 0 && errno == ESRCH;
}

} // namespace

void InjectWriteErrnoForTests(const std::string& AFolder, int AErrno)
{
    TInjectedWriteErrno& injected = InjectedWriteErrno();
    const std::lock_guard lock(injected.Lock);
    injected.Folder = AFolder.empty() ? std::string() : RealFolder(AFolder);
    injected.Errno = AFolder.empty() ? 0 : AErrno;
}

int RemoveStaleTemporaries(const std::string& APath)
{
    const std::string folder = ExtractFileDir(APath);
    const std::string stem = ExtractFileName(APath);
    struct TCloseDir {
        void operator()(DIR* ADir) const { ::closedir(ADir); }
    };
    const std::unique_ptr<DIR, TCloseDir> dir(::opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string_view name = entry->d_name;
        const std::size_t tmp = name.rfind(".tmp");
        if (!name.starts_with(stem) || tmp == std::string_view::npos || tmp < stem.size() ||
            !ProcessIsGone(TemporaryOwner(name.substr(tmp + 4))))
            continue;
        if (::unlink((folder + std::string(name)).c_str()) == 0) ++removed;
    }
    return removed;
}

TFileStatus KeepCopyAs(const std::string& APath, const std::string& ANewPath)
{
    TFileStatus kept = KeepCopyUnflushed(APath, ANewPath);
    // Its name survives a power cut; the copy is there either way.
    if (kept.Ok()) (void)SyncFolderOf(ANewPath);
    return kept;
}

namespace {

TFileStatus KeepCopyUnflushed(const std::string& APath, const std::string& ANewPath)
{
    // Through a symbolic link: the copy is of the file, not of the link.
    if (::linkat(AT_FDCWD, APath.c_str(), AT_FDCWD, ANewPath.c_str(), AT_SYMLINK_FOLLOW) == 0) return {};
    if (!LinksUnsupported(errno)) return {errno, ANewPath};
    std::string temp;
    if (TFileStatus copied = CopyToTempBeside(APath, ANewPath, temp); !copied.Ok()) return copied;
    // Never over a file that appeared meanwhile; a file system without that
    // kind of rename is asked first.
    int error = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, ANewPath.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
    if (error == EINVAL) {
        error = ::access(ANewPath.c_str(), F_OK) == 0 ? EEXIST : 0;
        if (!error && ::rename(temp.c_str(), ANewPath.c_str()) != 0) error = errno;
    }
    if (!error) return {};
    ::unlink(temp.c_str());
    return {error, ANewPath};
}

} // namespace

TReplaceResult ReplaceFileContents(const std::string& APath, std::string_view ABytes, const std::string& ABackupPath,
                                   const TBeforeReplace& ABeforeReplace)
{
    return ReplaceFileContentsFrom(APath, BytesOf(ABytes), ABackupPath, ABeforeReplace);
}

TReplaceResult ReplaceFileContentsFrom(const std::string& APath, const TByteSource& ASource,
                                       const std::string& ABackupPath, const TBeforeReplace& ABeforeReplace)
{
    const std::string path = LinkTarget(APath);
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) return WriteFailure(errno, path);
    if (exists) {
        if (const int kind = NotRegularErrno(target)) return WriteFailure(kind, path);
    }
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return WriteFailure(errno, path);

    TReplaceResult result;
    result.StaleRemoved = RemoveStaleTemporaries(path);
    if (!ABackupPath.empty() && !ExtractFileName(ABackupPath).starts_with(ExtractFileName(path)))
        result.StaleRemoved += RemoveStaleTemporaries(ABackupPath);
    std::string temp;
    if (const int error = WriteTempBeside(path, ASource, exists ? &target : nullptr, temp, &result.Stamp)) {
        result.Errno = error;
        result.ErrorPath = temp;
        return result;
    }
    if (ABeforeReplace) {
        if (TFileStatus before = ABeforeReplace(path); !before.Ok()) {
            ::unlink(temp.c_str());
            result.Errno = before.Errno;
            result.ErrorPath = std::move(before.Path);
            return result;
        }
    }
    const bool existsNow = ::access(path.c_str(), F_OK) == 0;
    if (existsNow && !ABackupPath.empty()) {
        result.BackupErrno = KeepBackup(path, ABackupPath);
        if (result.BackupErrno) result.BackupPath = ABackupPath;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        result.Errno = errno;
        result.ErrorPath = path;
        ::unlink(temp.c_str());
        if (existsNow && !ABackupPath.empty() && !result.BackupErrno) (void)SyncFolderOf(ABackupPath); // the new backup
        return result;
    }
    // Known by its name when its descriptor could not tell, so the next
    // save does not take its own file for another program's.
    if (!result.Stamp.Exists) result.Stamp = StampOf(path);
    TFileStatus synced = SyncFolderOf(path);
    result.SyncErrno = synced.Errno;
    result.SyncPath = std::move(synced.Path);
    return result;
}
