#pragma once
// One writable session per task file. The first start takes an advisory lock
// on a file beside the task file (the kernel lets go of it however the
// process ends, so a killed session leaves nothing to clear by hand) and
// listens on a local socket named after the task folder. A later start on the
// same folder asks that session to bring its window forward and ends; when
// nobody answers in time, it tells the user and opens nothing.
#include "platform/RegularFile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QWidget;
class TLoggerObject;

class TSingleSession : public QObject {
    Q_OBJECT
public:
    enum class TStart {
        First,   // this process keeps the task file (unprotected when not Locked)
        Raised,  // another session keeps it and brought its window forward
        Refused, // another session keeps it and did not answer; the user was told
    };

    // APatience bounds how long a later start waits for the running session.
    explicit TSingleSession(std::string ATaskFilePath,
                            std::chrono::milliseconds APatience = std::chrono::seconds(10),
                            QObject* AParent = nullptr);
    ~TSingleSession() override;

    // Creates the task folder when it is missing, then takes the lock or asks
    // the session that holds it. Called once, before any window exists.
    TStart Begin();
    // False when the lock file could not be made or locked (a folder that
    // cannot be written, a file system without locks): the session runs, but
    // nothing keeps a second one off the file.
    bool Locked() const { return FLock.IsOpen(); }

    // From now on a later start raises AWindow and the modal dialog above it,
    // and ALog records it. A lock that could not be taken is reported there.
    void ServeWindow(QWidget* AWindow, TLoggerObject* ALog);

    const std::string& LockPath() const { return FLockPath; }
    // The local socket's full path, derived from the task folder's canonical
    // path and the user, so two folders or two users never meet.
    const QString& ServerName() const { return FServerName; }

private:
    enum class TLock { Taken, Busy, Unavailable };
    TLock TryLock();
    bool AskToRaise(std::chrono::steady_clock::time_point ADeadline);
    void Listen();
    void Answer(QLocalSocket* AClient);
    void Reply(QLocalSocket* AClient);
    void RaiseWindow();
    void TellRefused() const;

    std::string FTaskFilePath;
    std::string FLockPath;
    std::chrono::milliseconds FPatience;
    QString FServerName;
    TRegularFile FLock;
    int FLockErrno = 0; // why the lock could not be taken, when Unavailable
    QLocalServer* FServer = nullptr;
    QPointer<QWidget> FWindow;
    TLoggerObject* FLog = nullptr;
    std::vector<QPointer<QLocalSocket>> FWaiting; // asked before there was a window to raise
};
