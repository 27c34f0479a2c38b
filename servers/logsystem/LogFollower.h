#pragma once
// Follows the log service's file as `tail -f` does, across rotations.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

class TLogFollower {
public:
    explicit TLogFollower(QString APath);

    // The last ALines lines of the file as it is now; later polls go on from
    // its end.
    QByteArray Tail(int ALines);
    // What was appended since the last call. After a rotation, the rest of
    // the old file, then the new file from its start.
    QByteArray Poll();

private:
    bool Reopen();

    QString FPath;
    QFile FFile;
    ino_t FInode = 0;
};
