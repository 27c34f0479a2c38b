// The module system on a private session bus of the benchmark's own, whose
// services are the build's servers.
//
// Messages per second through TLogSystem (format, queue, transport, the log
// service's line in its file), in batches of 100 each waited for, against the
// floor of as many bare QDBusConnection::calls of a method that does nothing
// (the log service's Ping) on the same bus; goal: at least 0.8 of the floor's
// rate. Beside it, what one message costs its caller (the window's thread):
// the formatting and the hand-over to the queue only.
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

#include <chrono>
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


constexpr int kBatch = 100;

ComPtr<TLogSystem> JoinedLogSystem(benchmark::State& AState)
{
    ComPtr<TLogSystem> document(TLogSystem::Create(0, "ZM_Tasks"));
    if (!document->WaitSent(std::chrono::seconds(30)) ||
        document->ServiceState() != TLogServiceQueue::TServiceState::Answering) {
        AState.SkipWithError("the log service cannot be reached");
        return {};
    }
    return document;
}

void BM_LogSystemToLog(benchmark::State& AState)
{
    TBusResolverScope scope(TBusTransport::SessionBus());
    const ComPtr<TLogSystem> document = JoinedLogSystem(AState);
    if (!document) return;
    const std::u16string format = u"Обработка записи %d: %s";
    std::int32_t i = 0;
    for (auto _ : AState) {
        for (int k = 0; k < kBatch; ++k) document->LogW(lgGeneral, ltInformation, format, {++i, std::u16string(u"заказ")});
        if (!document->WaitSent(std::chrono::seconds(30)) || document->Statistics().Sent != static_cast<std::uint64_t>(i)) {
            AState.SkipWithError("a message did not reach the log service");
            break;
        }
    }
    AState.SetItemsProcessed(AState.iterations() * kBatch);
}

// The caller's share: the queue is emptied outside the timing.
void BM_LogSystemCallerCost(benchmark::State& AState)
{
    TBusResolverScope scope(TBusTransport::SessionBus());
    const ComPtr<TLogSystem> document = JoinedLogSystem(AState);
    if (!document) return;
    const std::u16string format = u"Обработка записи %d: %s";
    std::int32_t i = 0;
    for (auto _ : AState) {
        for (int k = 0; k < kBatch; ++k) document->LogW(lgGeneral, ltInformation, format, {++i, std::u16string(u"заказ")});
        AState.PauseTiming();
        document->WaitSent(std::chrono::seconds(30));
        AState.ResumeTiming();
    }
    AState.SetItemsProcessed(AState.iterations() * kBatch);
}

void BM_BareCallFloor(benchmark::State& AState)
{
    const QDBusConnection bus = GWorld->Bus.Connection();
    const std::string name = kLogServiceWorkProgId;
    const QDBusMessage ping = QDBusMessage::createMethodCall(QString::fromStdString(name), BusObjectPath(name),
                                                             QLatin1String(kBusAutomationInterface), "Ping");
    for (auto _ : AState)
        for (int k = 0; k < kBatch; ++k)
            if (bus.call(ping, QDBus::Block, kBusCallTimeoutMs).type() != QDBusMessage::ReplyMessage) {
                AState.SkipWithError("the log service does not answer");
                return;
            }
    AState.SetItemsProcessed(AState.iterations() * kBatch);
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
// A fixed count: each batch is also waited for, untimed, and the timed share
// is so small that the library would otherwise run batches for minutes.
BENCHMARK(BM_LogSystemCallerCost)->Iterations(200)->UseRealTime();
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
         {"what a message costs its caller over a bare call", "BM_LogSystemCallerCost/iterations:200/real_time",
          "BM_BareCallFloor/real_time"},
         {"start-up with the services running over without a bus", "BM_Startup/1/real_time", "BM_Startup/0/real_time"},
         {"start-up activating the services over without a bus", "BM_Startup/2/real_time", "BM_Startup/0/real_time"}});
}
