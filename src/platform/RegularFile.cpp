/*
 * Opens, creates, stamps, reads and writes files through descriptors. TRegularFile owns one
 * descriptor together with the stat record belonging to its opening, and Open refuses whatever is
 * not a regular file. System call failures come back as errno values, not exceptions, though
 * allocating the read buffer can still throw. ReadWholeFile opens, fills a growing buffer up to
 * the end, takes a stamp and closes; the caller gets bytes only when opening, reading and closing
 * all succeeded.
 */
#include "platform/RegularFile.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

TFileStamp StampFrom(const struct stat& AInfo)
{
    return {true, 0, AInfo.st_dev, AInfo.st_ino, AInfo.st_size, AInfo.st_mtim};
}

TReadResult ReadFailure(int AErrno, const std::string& APath)
{
    return {AErrno, APath, {}};
}

} // namespace

int NotRegularErrno(const struct stat& AInfo)
{
    if (S_ISREG(AInfo.st_mode)) return 0;
    if (S_ISDIR(AInfo.st_mode)) return EISDIR;
    // A link shows up only in a record from lstat, since stat follows it; ELOOP is also what open
    // answers for one under O_NOFOLLOW.
    return S_ISLNK(AInfo.st_mode) ? ELOOP : kNotRegularFile;
}

bool TFileStamp::operator==(const TFileStamp& AOther) const
{
    // Two absent files are equal whatever their Errno; an absent and a present one never are.
    if (!Exists || !AOther.Exists) return Exists == AOther.Exists;
    return Device == AOther.Device && Inode == AOther.Inode && Size == AOther.Size &&
           Modified.tv_sec == AOther.Modified.tv_sec && Modified.tv_nsec == AOther.Modified.tv_nsec;
}

TFileStamp StampOf(const std::string& APath)
{
    struct stat info {};
    if (::stat(APath.c_str(), &info) == 0) return StampFrom(info);
    return {.Errno = errno};
}

TRegularFile::~TRegularFile()
{
    if (FFd >= 0) ::close(FFd);
}

// The source keeps -1, so only one of the two objects ever closes the descriptor.
TRegularFile::TRegularFile(TRegularFile&& AOther) noexcept
    : FFd(std::exchange(AOther.FFd, -1)), FInfo(AOther.FInfo)
{
}

TRegularFile& TRegularFile::operator=(TRegularFile&& AOther) noexcept
{
    if (this != &AOther) {
        if (FFd >= 0) ::close(FFd);
        FFd = std::exchange(AOther.FFd, -1);
        FInfo = AOther.FInfo;
    }
    return *this;
}

TFileStatus TRegularFile::Open(const std::string& APath, int AFlags, mode_t AMode, TRecheck ARecheck)
{
    // A file still held is closed first, so a failed Open leaves the object without one.
    if (FFd >= 0) ::close(std::exchange(FFd, -1));
    // Looked at before it is opened, so a FIFO or a device is never opened.
    const bool follow = !(AFlags & O_NOFOLLOW);
    const bool onlyNew = (AFlags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    // With O_EXCL the open itself fails on an existing name, so there is nothing to look at
    // beforehand.
    if (onlyNew) {
        FInfo = {};
    } else if ((follow ? ::stat(APath.c_str(), &FInfo) : ::lstat(APath.c_str(), &FInfo)) == 0) {
        if (const int kind = NotRegularErrno(FInfo)) return {kind, APath};
    } else if (errno != ENOENT || !(AFlags & O_CREAT)) {
        return {errno, APath};
    } else {
        FInfo = {};
        FInfo.st_mode = S_IFREG; // what the open makes
    }
    // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since the look;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(APath.c_str(), AFlags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, AMode);
    if (fd < 0) return {errno, APath};
    // Without the recheck FInfo keeps what was set before the open, which for a newly made file
    // holds no inode, size or time.
    if (ARecheck == TRecheck::Yes) {
        // The path may name something else by now.
        const int error = ::fstat(fd, &FInfo) == 0 ? NotRegularErrno(FInfo) : errno;
        if (error) {
            ::close(fd);
            return {error, APath};
        }
    }
    FFd = fd;
    return {};
}

TFileStamp TRegularFile::Stamp() const
{
    struct stat info {};
    if (FFd < 0) return {.Errno = EBADF};
    if (::fstat(FFd, &info) == 0) return StampFrom(info);
    return {.Errno = errno};
}

int TRegularFile::Close()
{
    if (FFd < 0) return 0;
    // FFd is given up even when close fails: Linux has released the number by then, and a second
    // close could hit a file opened since.
    return ::close(std::exchange(FFd, -1)) == 0 ? 0 : errno;
}

TFileStatus TRegularFile::CreateUnique(std::string& ATemplate)
{
    if (FFd >= 0) ::close(std::exchange(FFd, -1));
    // mkostemp needs a template ending in XXXXXX and writes the chosen name into ATemplate itself,
    // which is how the caller learns it.
    const int fd = ::mkostemp(ATemplate.data(), O_CLOEXEC);
    if (fd < 0) return {errno, ATemplate};
    FFd = fd;
    if (::fstat(fd, &FInfo) != 0) FInfo = {};
    return {};
}

int WriteAll(int AFd, std::string_view ABytes)
{
    // Linux writes at most about 2 GB at a time.
    constexpr std::size_t kChunk = std::size_t{1} << 30;
    while (!ABytes.empty()) {
        const ssize_t written = ::write(AFd, ABytes.data(), std::min(ABytes.size(), kChunk));
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO; // never taken: going on would never end
        // A write may take fewer bytes than offered; the loop goes on with the rest.
        ABytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

TReadResult ReadWholeFile(const std::string& APath, TFileBytes& ABytes, std::size_t AMaxBytes)
{
    ABytes = {};
    TRegularFile file;
    if (TFileStatus opened = file.Open(APath, O_RDONLY); !opened.Ok()) return {opened.Errno, std::move(opened.Path), {}};
    const auto expected = static_cast<std::size_t>(file.Info().st_size);
    if (expected > AMaxBytes) return ReadFailure(EFBIG, APath);
    // For 100 bytes the capacity is 101: one read gets 100, the next has room left and answers 0,
    // so the buffer need not grow.
    std::size_t capacity = expected + 1; // +1 sees the end at once
    TLargeBytes data = MakeLargeBytes(capacity);
    std::size_t size = 0;
    int error = 0;
    while (!error) {
        if (size == capacity) { // the file grew while being read
            capacity = capacity * 2 + 4096;
            TLargeBytes larger = MakeLargeBytes(capacity);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
        }
        const ssize_t got = ::read(file.Fd(), data.get() + size, capacity - size);
        if (got < 0) {
            if (errno != EINTR) error = errno;
        } else if (got == 0) {
            break;
        } else {
            size += static_cast<std::size_t>(got);
            // The size was checked at the opening, but the file may have grown past the limit
            // since.
            if (size > AMaxBytes) error = EFBIG;
        }
    }
    // A file that cannot be looked at again is known by the look at its
    // opening, so a glitch here is not taken for a change at the next save.
    TFileStamp stamp = file.Stamp();
    if (!stamp.Exists && S_ISREG(file.Info().st_mode) && file.Info().st_ino) stamp = StampFrom(file.Info());
    // An earlier read error is kept; a failed close counts only when there was none.
    if (const int closed = file.Close(); closed && !error) error = closed;
    if (error) return ReadFailure(error, APath);
    ABytes.Data = std::move(data);
    ABytes.Size = size;
    return {0, {}, stamp};
}
