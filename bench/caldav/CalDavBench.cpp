// The CalDAV client on one Radicale of the benchmark's own (127.0.0.1, a
// temporary storage folder), side by side with python3-caldav in one run.
//
// BM_UploadSideBySide: the first upload of the same 1,000 VTODOs into a new
// collection, by the client (If-None-Match, a few requests on the wire at
// once) and by python3-caldav's save_todo (its own time for the uploads, the
// interpreter's start left out), in alternating pairs. Goal: the client takes
// at most python3-caldav's time (the median ratio of the pairs).
//
// BM_ListUnchanged: what a sync of 1,000 unchanged tasks costs the client
// (the collection's properties; goal: at most 2 requests).
// BM_FetchChanged/k: k items changed by another writer, listed and fetched
// (goal: at most ceil(k/100) fetch requests). The request counts are the
// counters "requests" and "fetches" per sync.
//
// The same goals for the sync engine over a task list of 1,000 tasks (in
// memory): BM_SyncFirstUploadSideBySide (its first sync against
// python3-caldav's upload of the same VTODOs), BM_SyncUnchanged (requests of
// a sync with nothing changed), BM_SyncChanged/k (k items changed by another
// writer: fetch requests of the sync that takes them in).
#include "caldav/CalDavClient.h"
#include "ical/CalendarText.h"
#include "ical/TodoMapping.h"

#include "DavPeer.h"
#include "DavServer.h"
#include "EventLoopWait.h"
#include "RatioReporter.h"
#include "SyncMachine.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kUploadCount = 1000;

QByteArray Todo(int AIndex, int AVersion = 0)
{
    return QStringLiteral("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//ZM//Bench//EN\r\nBEGIN:VTODO\r\n"
                          "UID:bench-%1\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:Задача %1 версия %2\r\n"
                          "DESCRIPTION:Подробности задачи %1\r\nDTSTART:20260301T090000\r\nDUE:20260301T180000\r\n"
                          "END:VTODO\r\nEND:VCALENDAR\r\n")
        .arg(AIndex)
        .arg(AVersion)
        .toUtf8();
}

struct TSyncedCollection;
struct TSyncedMachine;

struct TBenchWorld {
    TempDir Dir;
    TDavServer Server{TDavServerKind::Radicale, Dir.path()};
    int Collections = 0;
    // What the request goals are checked on, printed at the end.
    std::map<std::string, double> Figures;
    std::string LastUpload; // a collection the client filled
    std::unique_ptr<TSyncedCollection> Synced;
    std::unique_ptr<TSyncMachine> Machine; // the last the engine filled a collection from

    ~TBenchWorld();

    std::string NewCollection() { return Server.MakeCollection("c" + std::to_string(++Collections)); }
};
TBenchWorld* GWorld = nullptr;

TCalDavClientOptions Options(const std::string& AUrl)
{
    return {QString::fromStdString(AUrl), {}, {}, 60s, 4};
}

// Uploads the benchmark's VTODOs through AClient; the number written.
int UploadAll(TCalDavClient& AClient)
{
    return Await<int>([&](std::function<void(const int&)> ADone) {
        auto done = std::make_shared<int>(0);
        auto written = std::make_shared<int>(0);
        for (int i = 0; i < kUploadCount; ++i)
            AClient.PutNew(QStringLiteral("bench-%1").arg(i), Todo(i), [=](const TWriteResult& AResult) {
                if (AResult.Outcome == TWriteOutcome::Done) ++*written;
                if (++*done == kUploadCount) ADone(*written);
            });
    });
}

// The client's upload into a new collection; its seconds.
double UploadByClient(benchmark::State& AState)
{
    const std::string url = GWorld->NewCollection();
    const auto started = std::chrono::steady_clock::now();
    TCalDavClient client(Options(url));
    const int written = UploadAll(client);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (written != kUploadCount) AState.SkipWithError("an upload failed");
    AState.counters["requests"] = client.Counts().Total();
    if (written == kUploadCount) GWorld->LastUpload = url;
    return seconds;
}

// python3-caldav's upload of the same VTODOs into a new collection; its
// seconds, or a negative number when it failed.
double UploadByPeer(benchmark::State& AState, const std::filesystem::path& AFile)
{
    const TCommandResult result = TDavPeer(GWorld->NewCollection()).Upload(AFile);
    if (!result.Succeeded()) AState.SkipWithError(("python3-caldav failed: " + result.Output).c_str());
    return result.Succeeded() ? std::stod(result.Output) : -1;
}

// Both uploads in pairs, the order switched each time, so a machine that
// gets busier or quieter during the run weighs on both alike. The time is
// the client's; the ratio is the median of the pairs' ratios.
void BM_UploadSideBySide(benchmark::State& AState)
{
    std::string texts;
    for (int i = 0; i < kUploadCount; ++i) texts += Todo(i).toStdString() + "\n";
    const std::filesystem::path file = GWorld->Dir / "upload.ics-list";
    WriteBytes(file, texts);
    std::vector<double> ratios;
    double clientTotal = 0;
    double peerTotal = 0;
    for (auto _ : AState) {
        const bool clientFirst = ratios.size() % 2 == 0;
        double peer = clientFirst ? 0 : UploadByPeer(AState, file);
        const double client = UploadByClient(AState);
        if (clientFirst) peer = UploadByPeer(AState, file);
        if (peer <= 0) break;
        AState.SetIterationTime(client);
        clientTotal += client;
        peerTotal += peer;
        ratios.push_back(client / peer);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    const double n = static_cast<double>(ratios.size());
    AState.counters["client_s"] = clientTotal / n;
    AState.counters["python3_caldav_s"] = peerTotal / n;
    GWorld->Figures["first upload of 1,000: the client's time over python3-caldav's, median of " +
                    std::to_string(ratios.size()) + " pairs (goal <= 1)"] = ratios[ratios.size() / 2];
}

// A collection of 1,000 items and the client's mark after a first sync:
// the client upload's last collection, or one uploaded now.
struct TSyncedCollection {
    explicit TSyncedCollection(std::string AUrl) : Url(std::move(AUrl)), Client(Options(Url)) {}

    std::string Url;
    std::string Path = QUrl(QString::fromStdString(Url)).path().toStdString();
    TCalDavClient Client;
    TSyncMark Mark;
};

TBenchWorld::~TBenchWorld() = default;

TSyncedCollection& SyncedCollection()
{
    if (!GWorld->Synced) {
        const bool uploaded = !GWorld->LastUpload.empty();
        GWorld->Synced = std::make_unique<TSyncedCollection>(uploaded ? GWorld->LastUpload : GWorld->NewCollection());
        if (!uploaded) UploadAll(GWorld->Synced->Client);
    }
    TSyncedCollection& synced = *GWorld->Synced;
    synced.Mark = Await<TChangeList>([&](auto ADone) { synced.Client.ListChanges(synced.Mark, ADone); }).Mark;
    return synced;
}

void BM_ListUnchanged(benchmark::State& AState)
{
    TSyncedCollection& synced = SyncedCollection();
    int requests = 0;
    for (auto _ : AState) {
        synced.Client.ResetCounts();
        const TChangeList list = Await<TChangeList>([&](auto ADone) { synced.Client.ListChanges(synced.Mark, ADone); });
        if (!list.Unchanged) AState.SkipWithError("the collection did not read as unchanged");
        requests = std::max(requests, synced.Client.Counts().Total());
    }
    AState.counters["requests"] = requests;
    GWorld->Figures["sync of 1,000 unchanged: requests (goal <= 2)"] = requests;
}

void BM_FetchChanged(benchmark::State& AState)
{
    const int changed = static_cast<int>(AState.range(0));
    TSyncedCollection& synced = SyncedCollection();
    static int version = 0;
    int requests = 0;
    int fetches = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        ++version;
        for (int i = 0; i < changed; ++i)
            GWorld->Server.Request(HttpRequest("PUT", synced.Path + "bench-" + std::to_string(i) + ".ics",
                                               Todo(i, version).toStdString(), {{"Content-Type", "text/calendar"}}));
        AState.ResumeTiming();
        synced.Client.ResetCounts();
        const TChangeList list = Await<TChangeList>([&](auto ADone) { synced.Client.ListChanges(synced.Mark, ADone); });
        QStringList hrefs;
        for (const TDavItemRef& item : list.Changed) hrefs.push_back(item.Href);
        const TFetchResult fetched = Await<TFetchResult>([&](auto ADone) { synced.Client.Fetch(hrefs, ADone); });
        if (list.Error || fetched.Error || static_cast<int>(fetched.Items.size()) != changed)
        {
            AState.SkipWithError("the changes did not come back");
            break;
        }
        synced.Mark = list.Mark;
        requests = std::max(requests, synced.Client.Counts().Total());
        fetches = std::max(fetches, synced.Client.Counts().Of(TDavRequestKind::Multiget));
    }
    AState.counters["requests"] = requests;
    AState.counters["fetches"] = fetches;
    GWorld->Figures["sync of " + std::to_string(changed) + " changed: fetch requests (goal <= " +
                    std::to_string((changed + 99) / 100) + ")"] = fetches;
}

// The task of the benchmark's VTODO AIndex, as the task list holds it.
TTaskFields BenchTask(int AIndex)
{
    const std::vector<TVTodo> todos = ReadCalendar(Todo(AIndex).toStdString()).Todos;
    return ReadTodo(todos.front()).Fields;
}

// The engine's first sync of 1,000 tasks into a new collection; its seconds.
double UploadByEngine(benchmark::State& AState)
{
    auto machine = std::make_unique<TSyncMachine>(GWorld->NewCollection());
    for (int i = 0; i < kUploadCount; ++i) machine->Local().Add(BenchTask(i));
    const auto started = std::chrono::steady_clock::now();
    const TSyncReport report = machine->Sync(std::chrono::minutes(20));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (report.Outcome != TSyncOutcome::Completed || report.Sent != kUploadCount) AState.SkipWithError("the first sync failed");
    AState.counters["requests"] = machine->Client().Counts().Total();
    GWorld->Machine = std::move(machine);
    return seconds;
}

void BM_SyncFirstUploadSideBySide(benchmark::State& AState)
{
    std::string texts;
    for (int i = 0; i < kUploadCount; ++i) texts += Todo(i).toStdString() + "\n";
    const std::filesystem::path file = GWorld->Dir / "upload.ics-list";
    WriteBytes(file, texts);
    std::vector<double> ratios;
    for (auto _ : AState) {
        const bool engineFirst = ratios.size() % 2 == 0;
        double peer = engineFirst ? 0 : UploadByPeer(AState, file);
        const double engine = UploadByEngine(AState);
        if (engineFirst) peer = UploadByPeer(AState, file);
        if (peer <= 0) break;
        AState.SetIterationTime(engine);
        ratios.push_back(engine / peer);
    }
    if (ratios.empty()) return;
    std::sort(ratios.begin(), ratios.end());
    GWorld->Figures["engine: first sync of 1,000: its time over python3-caldav's upload, median of " +
                    std::to_string(ratios.size()) + " pairs (goal <= 1)"] = ratios[ratios.size() / 2];
}

// The engine's machine of 1,000 synced tasks, settled (the run after an
// upload lists every member once).
TSyncMachine& SyncedMachine(benchmark::State& AState)
{
    if (!GWorld->Machine) UploadByEngine(AState);
    GWorld->Machine->Sync(std::chrono::minutes(5));
    return *GWorld->Machine;
}

void BM_SyncUnchanged(benchmark::State& AState)
{
    TSyncMachine& machine = SyncedMachine(AState);
    int requests = 0;
    for (auto _ : AState) {
        machine.Client().ResetCounts();
        const TSyncReport report = machine.Sync(std::chrono::minutes(5));
        if (report.Outcome != TSyncOutcome::Completed || report.Sent + report.Received != 0)
            AState.SkipWithError("the unchanged sync did something");
        requests = std::max(requests, machine.Client().Counts().Total());
    }
    AState.counters["requests"] = requests;
    GWorld->Figures["engine: sync of 1,000 unchanged: requests (goal <= 2)"] = requests;
}

void BM_SyncChanged(benchmark::State& AState)
{
    const int changed = static_cast<int>(AState.range(0));
    TSyncMachine& machine = SyncedMachine(AState);
    static int version = 0;
    int fetches = 0;
    int requests = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        ++version;
        int written = 0;
        for (const TLocalEntry& entry : machine.Local().Entries()) {
            if (written == changed) break;
            TTaskFields fields = *entry.Fields;
            fields.Title += u" правка " + QString::number(version).toStdU16String();
            const TVTodo todo = WriteTodo(fields, &entry.State->Base);
            GWorld->Server.Request(HttpRequest("PUT", entry.State->Href.toStdString(), WriteCalendar({todo}),
                                               {{"Content-Type", "text/calendar"}}));
            ++written;
        }
        AState.ResumeTiming();
        machine.Client().ResetCounts();
        const TSyncReport report = machine.Sync(std::chrono::minutes(5));
        if (report.Outcome != TSyncOutcome::Completed || report.Received != changed) {
            AState.SkipWithError("the changes did not come in");
            break;
        }
        fetches = std::max(fetches, machine.Client().Counts().Of(TDavRequestKind::Multiget));
        requests = std::max(requests, machine.Client().Counts().Total());
    }
    AState.counters["requests"] = requests;
    AState.counters["fetches"] = fetches;
    GWorld->Figures["engine: sync of " + std::to_string(changed) + " changed: fetch requests (goal <= " +
                    std::to_string((changed + 99) / 100) + ")"] = fetches;
}

BENCHMARK(BM_UploadSideBySide)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListUnchanged)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchChanged)->Arg(1)->Arg(100)->Arg(250)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncFirstUploadSideBySide)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncUnchanged)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SyncChanged)->Arg(1)->Arg(100)->Arg(250)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    EnsureCoreApplication();
    if (!DavServerInstalled(TDavServerKind::Radicale) || !DavPeerInstalled()) {
        std::fprintf(stderr, "Radicale or python3-caldav is not installed (scripts/setup.sh)\n");
        return 1;
    }
    TBenchWorld world;
    GWorld = &world;
    return RunBenchmarksWithRatios(argc, argv, {}, [&] {
        for (const auto& [label, value] : world.Figures) std::printf("%s = %.3f\n", label.c_str(), value);
    });
}
