#include "app/FileStore.h"

#include "platform/Directories.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes every byte, going on after partial writes and interruptions.
int WriteAll(int AFile, std::string_view ABytes)
{
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (!ABytes.empty()) {
        const ssize_t written = ::write(AFile, ABytes.data(), std::min(ABytes.size(), kChunk));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        ABytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// Runs ACreate with fresh names beside ABeside until one is free; ACreate
// answers false with errno set when it failed.
template <class F>
int WithUniqueNameBeside(const std::string& ABeside, std::string& AName, F&& ACreate)
{
    const std::string stem = ABeside + ".tmp" + std::to_string(::getpid()) + "-";
    for (int attempt = 0; attempt < 1000; ++attempt) {
        AName = stem + std::to_string(attempt);
        if (ACreate(AName)) return 0;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// A new file beside ABeside holding what ASource hands over, flushed to the
// disk and closed. On failure, or when ASource throws, nothing of it is left.
int WriteTempBeside(const std::string& ABeside, const TByteSource& ASource, const struct stat* AMode,
                    std::string& ATemp)
{
    int file = -1;
    const int created = WithUniqueNameBeside(ABeside, ATemp, [&](const std::string& AName) {
        file = ::open(AName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        return file >= 0;
    });
    if (created) return created;
    if (AMode) (void)::fchmod(file, AMode->st_mode & 07777); // best effort: keep the old file's mode
    int error = 0;
    try {
        ASource([&](std::string_view ABytes) {
            if (!error) error = WriteAll(file, ABytes);
            return error == 0;
        });
    } catch (...) {
        ::close(file);
        ::unlink(ATemp.c_str());
        throw;
    }
    if (!error && ::fsync(file) != 0) error = errno;
    if (::close(file) != 0 && !error) error = errno;
    if (error) ::unlink(ATemp.c_str());
    return error;
}

TByteSource BytesOf(std::string_view ABytes)
{
    return [ABytes](const TByteSink& ASink) { ASink(ABytes); };
}

// Makes ATemp a second name of APath; where the file system has no hard
// links, a copy of its bytes.
int LinkOrCopyBeside(const std::string& APath, const std::string& ABeside, std::string& ATemp)
{
    const int error = WithUniqueNameBeside(ABeside, ATemp, [&](const std::string& AName) {
        return ::link(APath.c_str(), AName.c_str()) == 0;
    });
    if (!error) return 0;
    if (error != EPERM && error != EOPNOTSUPP && error != EMLINK && error != ENOSYS && error != EXDEV)
        return error;
    TFileBytes previous;
    const TReadResult read = ReadWholeFile(APath, previous);
    if (!read.Ok()) return read.Errno;
    return WriteTempBeside(ABeside, BytesOf(previous.View()), nullptr, ATemp);
}

// Keeps the previous bytes of APath as ABackupPath; an older backup stays
// when this fails.
int KeepBackup(const std::string& APath, const std::string& ABackupPath)
{
    std::string temp;
    if (const int error = LinkOrCopyBeside(APath, ABackupPath, temp)) return error;
    if (::rename(temp.c_str(), ABackupPath.c_str()) == 0) return 0;
    const int error = errno;
    ::unlink(temp.c_str());
    return error;
}

// Flushes the folder of APath, so the rename itself survives a crash.
int SyncFolderOf(const std::string& APath)
{
    const std::string folder = ExtractFileDir(APath);
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return errno;
    int error = ::fsync(dir) == 0 ? 0 : errno;
    ::close(dir);
    return error == EINVAL ? 0 : error; // file systems that cannot flush a folder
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

} // namespace

std::string ErrnoText(int AErrno)
{
    char buffer[256];
    return ::strerror_r(AErrno, buffer, sizeof buffer);
}

TReadResult ReadWholeFile(const std::string& APath, TFileBytes& ABytes)
{
    ABytes = {};
    const int file = ::open(APath.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return {errno, false};
    struct stat info {};
    int error = ::fstat(file, &info) == 0 ? 0 : errno;
    if (!error && S_ISDIR(info.st_mode)) {
        ::close(file);
        return {EISDIR, false};
    }
    std::size_t capacity = error ? 0 : static_cast<std::size_t>(info.st_size) + 1; // +1 sees the end at once
    std::unique_ptr<char[]> data(new char[capacity ? capacity : 1]);
    std::size_t size = 0;
    while (!error) {
        if (size == capacity) { // the file grew while being read
            capacity = capacity * 2 + 4096;
            std::unique_ptr<char[]> larger(new char[capacity]);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
        }
        const ssize_t got = ::read(file, data.get() + size, capacity - size);
        if (got < 0) {
            if (errno != EINTR) error = errno;
        } else if (got == 0) {
            break;
        } else {
            size += static_cast<std::size_t>(got);
        }
    }
    if (::close(file) != 0 && !error) error = errno;
    if (error) return {error, true};
    ABytes.Data = std::move(data);
    ABytes.Size = size;
    return {0, true};
}

TFileResult ReplaceFileContents(const std::string& APath, std::string_view ABytes, const std::string& ABackupPath)
{
    return ReplaceFileContentsFrom(APath, BytesOf(ABytes), ABackupPath);
}

TFileResult ReplaceFileContentsFrom(const std::string& APath, const TByteSource& ASource,
                                    const std::string& ABackupPath)
{
    const std::string path = LinkTarget(APath);
    struct stat target {};
    const bool exists = ::stat(path.c_str(), &target) == 0;
    if (!exists && errno != ENOENT) return {errno};
    if (exists && S_ISDIR(target.st_mode)) return {EISDIR};
    if (exists && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return {errno};

    std::string temp;
    if (const int error = WriteTempBeside(path, ASource, exists ? &target : nullptr, temp)) return {error};
    TFileResult result;
    if (exists && !ABackupPath.empty()) result.BackupErrno = KeepBackup(path, ABackupPath);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        result.Errno = errno;
        ::unlink(temp.c_str());
        return result;
    }
    result.SyncErrno = SyncFolderOf(path);
    return result;
}
