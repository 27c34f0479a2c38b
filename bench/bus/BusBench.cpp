// The module system on a private session bus of the benchmark's own, whose
// services are the build's servers.
//
// Messages per second through TLogSystem (format, transport, the log
// service's line in its file) against the floor of a bare
// QDBusConnection::call of a method that does nothing (the log service's
// Ping) on the same bus; goal: at least 0.8 of the floor's rate.
//
// The start-up from the creation of the main window to its first shown frame,
// with a new connection to the bus each time as a starting program makes it:
// without a session bus, with the services running, and with the services
// started by activation (ended between iterations). Their differences are
// what the bus costs a start.
#include "app/unMain.h"
#include "ipc/BusTransport.h"
#include "ipc/BusWire.h"
#include "log/LogSystem.h"
#include "platform/AnsiText.h"

#include "PrivateBus.h"
#include "RatioReporter.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDBusMessage>

#include <csignal>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

struct TBenchWorld {
    TempDir Dir;
    TPrivateBus Bus{Dir.path(), true};
};
TBenchWorld* GWorld = nullptr;


void BM_LogSystemToLog(benchmark::State& AState)
{
    TBusResolverScope scope(TBusTransport::SessionBus());
    ComPtr<TLogSystem> document(TLogSystem::Create(0, "ZM_Tasks"));
    if (!document->HasClient()) {
        AState.SkipWithError("the log service cannot be reached");
        return;
    }
    const std::u16string format = u"Обработка записи %d: %s";
    std::int32_t i = 0;
    for (auto _ : AState)
        if (document->LogW(lgGeneral, ltInformation, format, {++i, std::u16string(u"заказ")}) != 1) {
            AState.SkipWithError("a message did not reach the log service");
            break;
        }
    AState.SetItemsProcessed(AState.iterations());
}

void BM_BareCallFloor(benchmark::State& AState)
{
    const QDBusConnection bus = GWorld->Bus.Connection();
    const std::string name = kLogServiceWorkProgId;
    const QDBusMessage ping = QDBusMessage::createMethodCall(QString::fromStdString(name), BusObjectPath(name),
                                                             QLatin1String(kBusAutomationInterface), "Ping");
    for (auto _ : AState)
        if (bus.call(ping, QDBus::Block, kBusCallTimeoutMs).type() != QDBusMessage::ReplyMessage) {
            AState.SkipWithError("the log service does not answer");
            break;
        }
    AState.SetItemsProcessed(AState.iterations());
}

// Ends every server on the bus and waits until they left it.
void StopServers()
{
    for (const pid_t pid : GWorld->Bus.OtherProcesses()) kill(pid, SIGTERM);
    while (!GWorld->Bus.OtherProcesses().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

enum class TStart { NoBus, ServicesRunning, ServicesActivated };

void BM_Startup(benchmark::State& AState)
{
    const auto start = static_cast<TStart>(AState.range(0));
    const std::string address = start == TStart::NoBus ? kNoSessionBusAddress : GWorld->Bus.Address();
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    const TProgramStart program{{}, (GWorld->Dir / "ZM_Tasks").string()};
    for (auto _ : AState) {
        if (start == TStart::ServicesActivated) {
            AState.PauseTiming();
            StopServers();
            AState.ResumeTiming();
        }
        TBusResolverScope scope(TBusTransport::SessionBus());
        auto window = std::make_unique<TfmMain>(program);
        window->show();
        QApplication::processEvents();
        AState.PauseTiming();
        window.reset();
        AState.ResumeTiming();
    }
    setenv("DBUS_SESSION_BUS_ADDRESS", GWorld->Bus.Address().c_str(), 1);
}

BENCHMARK(BM_LogSystemToLog)->UseRealTime();
BENCHMARK(BM_BareCallFloor)->UseRealTime();
BENCHMARK(BM_Startup)
    ->Arg(static_cast<int>(TStart::NoBus))
    ->Arg(static_cast<int>(TStart::ServicesRunning))
    ->Arg(static_cast<int>(TStart::ServicesActivated))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on every shown window would bury the table.
    qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AText) {
        if (AType >= QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(AText));
    });
    SetAnsiCodePage("WINDOWS-1251");
    QApplication application(argc, argv);
    TBenchWorld world;
    GWorld = &world;
    const ScopedCurrentDir inside(world.Dir.path());
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"TLogSystem messages per second over the bare call's (goal >= 0.8)", "BM_BareCallFloor/real_time",
          "BM_LogSystemToLog/real_time"},
         {"start-up with the services running over without a bus", "BM_Startup/1/real_time", "BM_Startup/0/real_time"},
         {"start-up activating the services over without a bus", "BM_Startup/2/real_time", "BM_Startup/0/real_time"}});
}
