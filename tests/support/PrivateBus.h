#pragma once
// A private session bus for one test or benchmark: a dbus-daemon with the
// build's bus configuration, whose only activatable services are the build's
// servers (or the activation files a test chooses), its socket in the test's
// own folder. It becomes this process's
// session bus (children inherit it), and the folder's "state" its state home
// (XDG_STATE_HOME), for the services it starts too. The user's bus is never touched. At the end the
// services started on it are stopped, then the daemon.
//
// Needs ZM_DBUS_SESSION_CONFIG (zm_uses_private_bus in CMake) and Qt DBus.
#include "NoSessionBus.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <unistd.h>

#ifndef ZM_DBUS_SESSION_CONFIG
#error "ZM_DBUS_SESSION_CONFIG must name the build's session bus configuration"
#endif

// One activation file: the bus name a server is started for, and its command.
struct TActivation {
    std::string BusName;
    std::string Exec;
    bool operator==(const TActivation&) const = default;
};

// The build's activation files, in the order of their names.
inline std::vector<TActivation> BuildActivations()
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(ZM_DBUS_SESSION_CONFIG).parent_path() / "services"))
        if (entry.path().extension() == ".service") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<TActivation> activations;
    for (const std::filesystem::path& file : files) {
        std::ifstream in(file);
        TActivation activation;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("Name=", 0) == 0) activation.BusName = line.substr(5);
            if (line.rfind("Exec=", 0) == 0) activation.Exec = line.substr(5);
        }
        activations.push_back(activation);
    }
    return activations;
}

class TPrivateBus {
public:
    // AQuiet: the daemon's notes go to dbus-daemon.log in ADir instead of
    // stderr (benchmarks).
    explicit TPrivateBus(const std::filesystem::path& ADir, bool AQuiet = false)
        : TPrivateBus(ADir, TConfig{ZM_DBUS_SESSION_CONFIG}, AQuiet)
    {
    }
    // A bus that can start only the servers of AServices: the build's
    // configuration with a service folder in ADir that holds their files.
    TPrivateBus(const std::filesystem::path& ADir, const std::vector<TActivation>& AServices, bool AQuiet = false)
        : TPrivateBus(ADir, TConfig{WriteConfig(ADir, AServices)}, AQuiet)
    {
    }

    ~TPrivateBus()
    {
        kill(FDaemon, SIGCONT); // a test may have stopped it
        StopServices();
        QDBusConnection::disconnectFromBus(FConnectionName);
        kill(FDaemon, SIGTERM);
        waitpid(FDaemon, nullptr, 0);
    }

    TPrivateBus(const TPrivateBus&) = delete;
    TPrivateBus& operator=(const TPrivateBus&) = delete;

    const std::string& Address() const { return FAddress; }
    // The dbus-daemon, for tests that stop the bus itself.
    pid_t DaemonPid() const { return FDaemon; }
    const std::filesystem::path& StateHome() const { return FStateHome; }
    // A connection of the test's own, for checks beside the code under test.
    QDBusConnection Connection() const { return FConnection; }

    // The process that owns ABusName, 0 when none does.
    pid_t PidOf(const QString& ABusName) const
    {
        const QDBusMessage reply = BusCall(QStringLiteral("GetConnectionUnixProcessID"), {ABusName});
        return reply.type() == QDBusMessage::ReplyMessage ? static_cast<pid_t>(reply.arguments().value(0).toUInt()) : 0;
    }

    // The processes other than this one that are connected to the bus.
    std::vector<pid_t> OtherProcesses() const
    {
        std::vector<pid_t> pids;
        const QDBusMessage reply = BusCall(QStringLiteral("ListNames"), {});
        for (const QString& name : reply.arguments().value(0).toStringList())
            if (const pid_t pid = name.startsWith(u':') ? PidOf(name) : 0; pid > 0 && pid != getpid())
                pids.push_back(pid);
        return pids;
    }

private:
    struct TConfig {
        std::filesystem::path File;
    };

    TPrivateBus(const std::filesystem::path& ADir, const TConfig& AConfig, bool AQuiet)
        : FStateHome(ADir / "state"), FAddress("unix:path=" + (ADir / "bus").string())
    {
        std::filesystem::create_directories(FStateHome);
        StartDaemon(AConfig.File, AQuiet ? ADir / "dbus-daemon.log" : std::filesystem::path());
        setenv("DBUS_SESSION_BUS_ADDRESS", FAddress.c_str(), 1);
        setenv("XDG_STATE_HOME", FStateHome.c_str(), 1);
        FConnectionName = QStringLiteral("zm-test-bus-%1").arg(FDaemon);
        FConnection = QDBusConnection::connectToBus(QString::fromStdString(FAddress), FConnectionName);
        if (!FConnection.isConnected()) throw std::runtime_error("cannot connect to the private bus");
    }

    // ADir/session.conf: the build's configuration whose service folder is
    // ADir/services, holding the files of AServices.
    static std::filesystem::path WriteConfig(const std::filesystem::path& ADir,
                                             const std::vector<TActivation>& AServices)
    {
        const std::filesystem::path services = ADir / "services";
        std::filesystem::create_directories(services);
        for (const TActivation& activation : AServices)
            std::ofstream(services / (activation.BusName + ".service"))
                << "[D-BUS Service]\nName=" << activation.BusName << "\nExec=" << activation.Exec << "\n";
        std::ifstream in(ZM_DBUS_SESSION_CONFIG);
        std::string config{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        const std::size_t open = config.find("<servicedir>");
        const std::size_t close = config.find("</servicedir>");
        if (open == std::string::npos || close == std::string::npos || close < open)
            throw std::runtime_error("the build's bus configuration names no service folder");
        config.replace(open, close - open, "<servicedir>" + services.string());
        const std::filesystem::path file = ADir / "session.conf";
        std::ofstream(file) << config;
        return file;
    }

    QDBusMessage BusCall(const QString& AMember, const QList<QVariant>& AArgs) const
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"), AMember);
        call.setArguments(AArgs);
        return FConnection.call(call, QDBus::Block, 5000);
    }

    void StartDaemon(const std::filesystem::path& AConfig, const std::filesystem::path& ANotes)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        const std::string config = "--config-file=" + AConfig.string();
        const std::string address = "--address=" + FAddress;
        const std::string printAddress = "--print-address=" + std::to_string(pipeFds[1]);
        FDaemon = fork();
        if (FDaemon == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM); // a crashed test leaves no daemon behind
            close(pipeFds[0]);
            if (!ANotes.empty()) freopen(ANotes.c_str(), "w", stderr);
            setenv("XDG_STATE_HOME", FStateHome.c_str(), 1);
            setenv("DBUS_SESSION_BUS_ADDRESS", FAddress.c_str(), 1);
            execlp("dbus-daemon", "dbus-daemon", config.c_str(), address.c_str(), "--nofork", "--nopidfile",
                   printAddress.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipeFds[1]);
        const bool ready = WaitForLine(pipeFds[0]);
        close(pipeFds[0]);
        if (FDaemon < 0 || !ready) throw std::runtime_error("the private dbus-daemon did not start");
    }

    static bool WaitForLine(int AFd)
    {
        std::string text;
        pollfd entry{AFd, POLLIN, 0};
        while (text.find('\n') == std::string::npos) {
            if (poll(&entry, 1, 30000) <= 0) return false;
            char buffer[256];
            const ssize_t count = read(AFd, buffer, sizeof buffer);
            if (count <= 0) return false;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    // Every server started on the bus ends the normal way (a stopped one is
    // woken first); one that has not left the bus in time is killed.
    void StopServices()
    {
        const std::vector<pid_t> servers = OtherProcesses();
        for (pid_t pid : servers) {
            kill(pid, SIGTERM);
            kill(pid, SIGCONT);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!OtherProcesses().empty() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (pid_t pid : OtherProcesses()) kill(pid, SIGKILL);
    }

    std::filesystem::path FStateHome;
    std::string FAddress;
    pid_t FDaemon = -1;
    QString FConnectionName;
    QDBusConnection FConnection{QString()};
};
