// zm-logsystem: the module system's log service on the session bus. Started
// on demand by D-Bus activation; a person follows its log with --follow.
#include "LogFollower.h"
#include "LogServices.h"
#include "ServerProcess.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr const char* kUsage =
    "Usage: zm-logsystem [--where | --follow | --names | --help]\n"
    "  (no option)  serve the log service's Info, Config and Work on the session bus\n"
    "  --where      print the path of the service's log file\n"
    "  --follow     print the last lines of the log file and every line that follows\n"
    "  --names      print the bus names the service owns, one a line\n";

void Write(const QByteArray& AText)
{
    // Writes by size, so a zero byte in the log does not end the output early.
    std::fwrite(AText.constData(), 1, static_cast<std::size_t>(AText.size()), stdout);
    // Output to a pipe is normally buffered in blocks; the flush passes new lines on at once.
    std::fflush(stdout);
}

// Runs until the person stops it (Ctrl+C ends the process).
int Follow()
{
    TLogFollower follower(LogSystemFile());
    // Tail comes first because it leaves the file open at its end; Poll on a fresh follower would
    // print the whole file.
    Write(follower.Tail(10));
    for (;;) {
        // Poll gives an empty text while the file is missing or unchanged, so the loop also waits
        // for a log not yet created.
        Write(follower.Poll());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
}

int PrintNames()
{
    for (TLogService service : kLogServices) std::printf("%s\n", LogServiceBusName(service).c_str());
    return 0;
}

// All three services share one client list and one log. Both are declared first and so destroyed
// last, after the departure callback and the handlers that refer to them.
int Serve(QCoreApplication& AApp)
{
    TLogClients clients;
    TRotatingLog log(LogSystemFile());
    const QDBusConnection bus = ServerBus();
    TClientDepartures departures(bus, [&clients](const QString& AClient) { clients.Forget(AClient); });
    std::vector<std::unique_ptr<TBusService>> services;
    QList<TServedName> served;
    for (TLogService service : kLogServices) {
        // Each service lives on the heap, so the pointer kept in served survives growth of the
        // vector.
        services.push_back(std::make_unique<TBusService>(LogServiceInterfaces(service, clients, log)));
        served.push_back({LogServiceBusName(service), services.back().get()});
    }
    return ServeUntilStopped(AApp, bus, served);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zm-logsystem"));
    if (argc == 1) return Serve(app);
    const char* option = argv[1];
    if (argc == 2 && std::strcmp(option, "--where") == 0) {
        std::printf("%s\n", qPrintable(LogSystemFile()));
        return 0;
    }
    if (argc == 2 && std::strcmp(option, "--follow") == 0) return Follow();
    if (argc == 2 && std::strcmp(option, "--names") == 0) return PrintNames();
    // Help that was asked for goes to stdout with 0; unrecognised arguments get the same text on
    // stderr with 2.
    const bool help = argc == 2 && std::strcmp(option, "--help") == 0;
    std::fputs(kUsage, help ? stdout : stderr);
    return help ? 0 : 2;
}
