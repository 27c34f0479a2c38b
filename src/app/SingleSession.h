#pragma once
// One writable session per task file. The first start takes an advisory lock
// on a file beside the task file (the kernel lets go of it however the
// process ends, so a killed session leaves nothing to clear by hand) and
// listens on a local socket named after the task folder. A later start on the
// same folder asks that session to bring its window forward and ends; when
// nobody answers in time, it tells the user and opens nothing. A later start
// with a job (an import or a sync from the command line) hands the job to
// that session instead, and takes back its answer, which may come later (a
// sync waits for the server).
#include "platform/RegularFile.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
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
        Refused, // another session keeps it and did not answer; the user was told (Begin)
        Handed,  // another session keeps it and answered the job (BeginJob)
    };
    // Sends the answer to a job back, once; later calls, or a call after the
    // later start gave up, do nothing.
    using TJobReply = std::function<void(const QByteArray& AAnswer)>;
    // The running session's handling of a job, on its user-interface thread:
    // it calls AReply at once or when the job is done.
    using TJobHandler = std::function<void(const QByteArray& AJob, TJobReply AReply)>;
    // How long a later start waits for a job's answer unless it says otherwise.
    static constexpr std::chrono::milliseconds kJobPatience = std::chrono::minutes(2);

    // APatience bounds how long a later start waits for the running session.
    explicit TSingleSession(std::string ATaskFilePath,
                            std::chrono::milliseconds APatience = std::chrono::seconds(10),
                            QObject* AParent = nullptr);
    ~TSingleSession() override;

    // Creates the task folder when it is missing, then takes the lock or asks
    // the session that holds it. Called once, before any window exists.
    TStart Begin();
    // The same for a job (any bytes): First when this process keeps the task
    // file (it is not offered to later starts, having no window), Handed with
    // the running session's answer in AAnswer, Refused when it did not answer
    // in time (nobody is told: the caller says so). AAnswerPatience bounds the
    // wait for the answer once the session took the job.
    TStart BeginJob(const QByteArray& AJob, QByteArray& AAnswer,
                    std::chrono::milliseconds AAnswerPatience = kJobPatience);
    // False when the lock file could not be made or locked (a folder that
    // cannot be written, a file system without locks): the session runs, but
    // nothing keeps a second one off the file.
    bool Locked() const { return FLock.IsOpen(); }

    // From now on a later start raises AWindow and the modal dialog above it,
    // and ALog records it. A lock that could not be taken is reported there.
    void ServeWindow(QWidget* AWindow, TLoggerObject* ALog);
    // From now on jobs of later starts are answered by AHandler (once the
    // window is served). Jobs come only from this user's processes.
    void ServeJobs(TJobHandler AHandler);

    const std::string& LockPath() const { return FLockPath; }
    // The local socket's full path, derived from the task folder's canonical
    // path and the user, so two folders or two users never meet.
    const QString& ServerName() const { return FServerName; }

private:
    enum class TLock { Taken, Busy, Unavailable };
    TLock TryLock();
    // Takes the lock, or has ALine answered by the session that holds it:
    // its answer line, or none when no lock could be taken or asked about.
    TStart Contact(const QByteArray& ALine, std::chrono::milliseconds AAnswerPatience, bool AListen,
                   QByteArray& AAnswer);
    // ALine sent to the running session; its answer line, or empty.
    QByteArray Ask(const QByteArray& ALine, std::chrono::steady_clock::time_point ADeadline);
    void Listen();
    void Answer(QLocalSocket* AClient);
    void Reply(QLocalSocket* AClient);
    void ReplyJob(QLocalSocket* AClient, const QByteArray& AJob);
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
    std::vector<std::pair<QPointer<QLocalSocket>, QByteArray>> FWaitingJobs; // and jobs
    TJobHandler FJobs;
};
