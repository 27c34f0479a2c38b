/*
 * Reads a log file incrementally, keeping it open between polls and telling a replacement by its
 * inode number.
 */
#include "LogFollower.h"

#include <sys/stat.h>

namespace {

ino_t InodeOf(const QString& APath)
{
    struct stat info = {};
    return stat(APath.toLocal8Bit().constData(), &info) == 0 ? info.st_ino : 0;
}

} // namespace

TLogFollower::TLogFollower(QString APath) : FPath(std::move(APath)) {}

bool TLogFollower::Reopen()
{
    FFile.close();
    FFile.setFileName(FPath);
    FInode = InodeOf(FPath);
    return FInode != 0 && FFile.open(QIODevice::ReadOnly);
}

QByteArray TLogFollower::Tail(int ALines)
{
    if (!Reopen()) return {};
    const QByteArray all = FFile.readAll();
    if (ALines <= 0) return {};
    qsizetype pos = all.size() - 1;
    // A final line break ends the last line rather than starting another: "a\nb\n" with ALines 1
    // gives "b\n".
    if (pos >= 0 && all[pos] == '\n') --pos;
    for (int breaks = 0; pos >= 0; --pos)
        if (all[pos] == '\n' && ++breaks == ALines) break;
    return all.mid(pos + 1);
}

QByteArray TLogFollower::Poll()
{
    QByteArray text;
    // Read before Reopen closes the old file, or its last lines would be lost.
    if (FFile.isOpen()) text = FFile.readAll();
    const ino_t inode = InodeOf(FPath);
    if (inode != 0 && (inode != FInode || !FFile.isOpen()) && Reopen()) text += FFile.readAll();
    return text;
}
