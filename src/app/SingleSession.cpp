#include "app/SingleSession.h"

#include "app/BringForward.h"
#include "app/MessageBox.h"
#include "platform/AnsiText.h"
#include "platform/Directories.h"
#include "platform/RegularFile.h"
#include "program/Program.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>
#include <fcntl.h>
#include <filesystem>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

constexpr char kRequest[] = "raise\n";
constexpr char kReply[] = "raised\n";
// A job goes as "job <hex>\n" and its answer as "done <hex>\n", so any bytes
// (a path with blanks or line ends) travel in one line.
constexpr char kJobPrefix[] = "job ";
constexpr char kDonePrefix[] = "done ";
constexpr qint64 kLongestLine = 64 * 1024;

QByteArray HexLine(const char* APrefix, const QByteArray& ABytes)
{
    return QByteArray(APrefix) + ABytes.toHex() + '\n';
}

// The bytes of a hex line with that prefix, or none.
std::optional<QByteArray> FromHexLine(const QByteArray& ALine, const char* APrefix)
{
    if (!ALine.startsWith(APrefix) || !ALine.endsWith('\n')) return std::nullopt;
    const QByteArray hex = ALine.mid(qsizetype(std::strlen(APrefix))).chopped(1);
    const bool valid = hex.size() % 2 == 0 && std::all_of(hex.begin(), hex.end(), [](char A) {
                           return std::isxdigit(static_cast<unsigned char>(A));
                       });
    if (!valid) return std::nullopt;
    return QByteArray::fromHex(hex);
}
constexpr auto kRetryPause = 100ms;
// sun_path holds 108 bytes with its terminating zero.
constexpr qsizetype kLongestSocketPath = 107;

std::string CanonicalFolder(const std::string& AFolder)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::canonical(AFolder.empty() ? "." : AFolder, error);
    if (error) path = std::filesystem::absolute(AFolder, error);
    return path.string();
}

// The user's runtime folder: private to the user (Qt makes one in the
// temporary folder when the session has none).
QString SocketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

QString DeriveServerName(const std::string& ACanonicalFolder)
{
    const QByteArray hash =
        QCryptographicHash::hash(QByteArray::fromStdString(ACanonicalFolder), QCryptographicHash::Sha256).toHex();
    const QString leaf = QStringLiteral("ZM_Tasks-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash.left(32)));
    const QString path = SocketFolder() + u'/' + leaf;
    return path.toUtf8().size() <= kLongestSocketPath ? path : QStringLiteral("/tmp/") + leaf;
}

// Both ends of the socket belong to one user: a request from anyone else is
// not answered, and an answer from anyone else is not believed.
bool PeerIsThisUser(qintptr ASocket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(static_cast<int>(ASocket), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::getuid();
}

// The holder's process id as it wrote it into the lock file, or "".
QString HolderPid(const std::string& ALockPath)
{
    TRegularFile file;
    if (!file.Open(ALockPath, O_RDONLY | O_NOFOLLOW).Ok()) return {};
    char text[32] = {};
    const ssize_t read = ::read(file.Fd(), text, sizeof text - 1);
    if (read <= 0) return {};
    const QString pid = QString::fromLatin1(text, read).trimmed();
    bool number = false;
    pid.toLong(&number);
    return number ? pid : QString();
}

// For the message of a later start; a read-only lock file simply stays as it is.
void WritePid(int AFd)
{
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(AFd, 0) != 0) return;
    [[maybe_unused]] const ssize_t written = ::pwrite(AFd, pid.data(), pid.size(), 0);
}

// The window a later start brings forward: the main window, or before it is
// served, a dialog the start-up shows.
QWidget* RaiseTarget(QWidget* AWindow)
{
    return AWindow ? AWindow : QApplication::activeModalWidget();
}

} // namespace

TSingleSession::TSingleSession(std::string ATaskFilePath, std::chrono::milliseconds APatience, QObject* AParent)
    : QObject(AParent), FTaskFilePath(std::move(ATaskFilePath)), FLockPath(FTaskFilePath + ".lock"),
      FPatience(APatience)
{
}

TSingleSession::~TSingleSession()
{
    delete FServer; // its socket file goes before the lock does
    (void)FLock.Close(); // nothing was written that a failure would lose
}

TSingleSession::TStart TSingleSession::Begin()
{
    QByteArray answer;
    const TStart start = Contact(kRequest, FPatience, true, answer);
    if (start == TStart::Handed) return answer == kReply ? TStart::Raised : TStart::Refused;
    if (start == TStart::Refused) TellRefused();
    return start;
}

TSingleSession::TStart TSingleSession::BeginJob(const QByteArray& AJob, QByteArray& AAnswer,
                                                std::chrono::milliseconds AAnswerPatience)
{
    QByteArray answer;
    const TStart start = Contact(HexLine(kJobPrefix, AJob), std::max(FPatience, AAnswerPatience), false, answer);
    if (start != TStart::Handed) return start;
    const std::optional<QByteArray> done = FromHexLine(answer, kDonePrefix);
    if (!done) return TStart::Refused;
    AAnswer = *done;
    return TStart::Handed;
}

TSingleSession::TStart TSingleSession::Contact(const QByteArray& ALine, std::chrono::milliseconds AAnswerPatience,
                                               bool AListen, QByteArray& AAnswer)
{
    const std::string folder = ExtractFileDir(FTaskFilePath);
    if (!folder.empty()) (void)ForceDirectoryPath(folder); // a failure shows as an unavailable lock
    FServerName = DeriveServerName(CanonicalFolder(folder));
    const auto deadline = std::chrono::steady_clock::now() + FPatience;
    while (true) {
        // Asked again each round: a session that is ending lets go of the lock.
        switch (TryLock()) {
        case TLock::Taken:
            if (AListen) Listen();
            return TStart::First;
        case TLock::Unavailable: return TStart::First;
        case TLock::Busy: break;
        }
        // Connected within the patience; the answer may take its own.
        AAnswer = Ask(ALine, std::max(deadline, std::chrono::steady_clock::now() + AAnswerPatience));
        if (!AAnswer.isEmpty()) return TStart::Handed;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(kRetryPause);
    }
    return TStart::Refused;
}

TSingleSession::TLock TSingleSession::TryLock()
{
    // Not blocking and not followed: the lock file is ours to write the pid
    // into, never a FIFO or a file a link leads to.
    TRegularFile file;
    TFileStatus opened = file.Open(FLockPath, O_RDWR | O_CREAT | O_NOFOLLOW, 0644);
    if (opened.Errno == EACCES) opened = file.Open(FLockPath, O_RDONLY | O_NOFOLLOW);
    if (!opened.Ok()) {
        FLockErrno = opened.Errno;
        return TLock::Unavailable;
    }
    if (::flock(file.Fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) return TLock::Busy;
        FLockErrno = errno;
        return TLock::Unavailable;
    }
    FLock = std::move(file);
    WritePid(FLock.Fd());
    return TLock::Taken;
}

QByteArray TSingleSession::Ask(const QByteArray& ALine, std::chrono::steady_clock::time_point ADeadline)
{
    const auto left = [ADeadline] {
        using std::chrono::duration_cast, std::chrono::milliseconds;
        const auto ms = duration_cast<milliseconds>(ADeadline - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<long long>(ms.count(), 1));
    };
    QLocalSocket socket;
    socket.connectToServer(FServerName);
    const int connectMs = static_cast<int>(std::min<long long>(left(), FPatience.count()));
    if (!socket.waitForConnected(std::max(connectMs, 1)) || !PeerIsThisUser(socket.socketDescriptor())) return {};
    socket.write(ALine);
    if (!socket.waitForBytesWritten(left())) return {};
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= kLongestLine && socket.waitForReadyRead(left()))
        reply += socket.read(kLongestLine + 1);
    return reply.endsWith('\n') ? reply : QByteArray();
}

void TSingleSession::Listen()
{
    FServer = new QLocalServer;
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file left at the name is a killed session's.
    QLocalServer::removeServer(FServerName);
    if (!FServer->listen(FServerName)) {
        qWarning("ZM_Tasks: a later start cannot reach this session: %s", qPrintable(FServer->errorString()));
        return;
    }
    connect(FServer, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* client = FServer->nextPendingConnection()) Answer(client);
    });
}

void TSingleSession::Answer(QLocalSocket* AClient)
{
    connect(AClient, &QLocalSocket::disconnected, AClient, &QObject::deleteLater);
    if (!PeerIsThisUser(AClient->socketDescriptor())) {
        AClient->abort();
        return;
    }
    connect(AClient, &QLocalSocket::readyRead, this, [this, AClient] {
        if (!AClient->canReadLine()) {
            if (AClient->bytesAvailable() > kLongestLine) AClient->abort();
            return;
        }
        const QByteArray line = AClient->readLine(kLongestLine + 1);
        if (const std::optional<QByteArray> job = FromHexLine(line, kJobPrefix)) {
            if (FWindow && FJobs) ReplyJob(AClient, *job);
            else FWaitingJobs.emplace_back(AClient, *job); // answered once the window is served
            return;
        }
        if (line != kRequest) {
            AClient->abort();
            return;
        }
        if (RaiseTarget(FWindow)) Reply(AClient);
        else FWaiting.emplace_back(AClient); // answered once the window is served
    });
}

void TSingleSession::ReplyJob(QLocalSocket* AClient, const QByteArray& AJob)
{
    // The job may run an event loop of its own, or answer long after; the
    // later start may have given up by then.
    const QPointer<QLocalSocket> client(AClient);
    FJobs(AJob, [client](const QByteArray& AAnswer) {
        if (!client || client->state() != QLocalSocket::ConnectedState) return;
        client->write(HexLine(kDonePrefix, AAnswer));
        client->disconnectFromServer(); // after the answer has gone
    });
}

void TSingleSession::ServeJobs(TJobHandler AHandler)
{
    FJobs = std::move(AHandler);
    if (!FWindow || !FJobs) return;
    for (const auto& [client, job] : std::exchange(FWaitingJobs, {}))
        if (client) ReplyJob(client, job);
}

void TSingleSession::Reply(QLocalSocket* AClient)
{
    RaiseWindow();
    AClient->write(kReply);
    AClient->disconnectFromServer(); // after the reply has gone
}

void TSingleSession::ServeWindow(QWidget* AWindow, TLoggerObject* ALog)
{
    FWindow = AWindow;
    FLog = ALog;
    if (!Locked() && FLog)
        FLog->Log(lgGeneral, ltWarning, WideToAnsi(u"Файл заданий не защищён от второго запуска (\"%s\"): %s"),
                  {Utf8ToWide(FLockPath), Utf8ToWide(ErrnoText(FLockErrno))});
    for (const QPointer<QLocalSocket>& client : std::exchange(FWaiting, {}))
        if (client) Reply(client);
    ServeJobs(std::move(FJobs));
}

void TSingleSession::RaiseWindow()
{
    BringForward(FWindow);
    if (FWindow && FLog)
        FLog->Log(lgGeneral, ltInformation, WideToAnsi(u"Повторный запуск: окно программы выведено вперёд"));
}

void TSingleSession::TellRefused() const
{
    const QString pid = HolderPid(FLockPath);
    std::error_code ignored;
    const std::filesystem::path full = std::filesystem::absolute(FTaskFilePath, ignored).lexically_normal();
    QString text = QStringLiteral("Файл заданий \"%1\" уже открыт другим запуском программы")
                       .arg(QString::fromStdString(full.empty() ? FTaskFilePath : full.string()));
    if (!pid.isEmpty()) text += QStringLiteral(" (процесс %1)").arg(pid);
    text += QStringLiteral(", и вывести его окно вперёд не удалось.\nЭтот запуск ничего не открывает, чтобы "
                           "не затереть изменения того. Закройте первый запуск и попробуйте снова.");
    TMessageBox::Tell(nullptr, QMessageBox::Warning, QStringLiteral("Управление заданиями"), text);
}
