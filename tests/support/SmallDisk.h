#pragma once
// A folder on a disk of its own that can be made full or read-only: a tiny
// tmpfs where this process may mount one (root), otherwise the store's write
// seam, which makes writing into the folder fail with the same errno. The
// folder is made before anything is put into it; everything goes at the end.
#include "platform/FileStore.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

class TSmallDisk {
public:
    explicit TSmallDisk(std::filesystem::path APath) : FPath(std::move(APath))
    {
        std::filesystem::create_directories(FPath);
        FMounted = ::geteuid() == 0 && ::mount("tmpfs", FPath.c_str(), "tmpfs", 0, "size=64k") == 0;
    }
    ~TSmallDisk()
    {
        InjectWriteErrnoForTests({}, 0);
        if (FMounted) ::umount2(FPath.c_str(), MNT_DETACH);
    }
    TSmallDisk(const TSmallDisk&) = delete;
    TSmallDisk& operator=(const TSmallDisk&) = delete;

    bool Mounted() const { return FMounted; }

    // Writes into a file until the disk is full.
    void Fill() const
    {
        if (!FMounted) return InjectWriteErrnoForTests(FPath.string(), ENOSPC);
        const int file = ::open((FPath / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string block(1024, 'x');
        while (::write(file, block.data(), block.size()) > 0) {}
        ::close(file);
    }

    // True when the disk now takes no writes at all.
    bool MakeReadOnly() const
    {
        if (!FMounted) {
            InjectWriteErrnoForTests(FPath.string(), EROFS);
            return true;
        }
        return ::mount("tmpfs", FPath.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }


private:
    std::filesystem::path FPath;
    bool FMounted = false;
};
