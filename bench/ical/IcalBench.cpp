// Import and export of 10,000 VTODOs beside Python's icalendar (Debian's
// python3-icalendar) on the same file, in one run, with the ratios printed at
// the end. Import: the operation the window and the command line run, the
// calendar read, every VTODO mapped to a task's values and taken into an
// empty task list through its door as one batch, each VTODO kept in the
// identities' registry. Export: the same operation, every task mapped back
// onto its last known VTODO (one in ten edited through the door beforehand)
// and one calendar written. The peer parses the file and reads the same values
// of each VTODO, then edits the same titles and writes the calendar; it times
// only that work, in a child /usr/bin/python3, and reports it as the run's time.
#include "identity/CalendarExchange.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTodos = 10000;
constexpr int kEditEvery = 10;

// VTODOs of four kinds, as different programs write them.
std::string Calendar()
{
    std::vector<std::string> lines = {"BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Bench//EN",
                                      "BEGIN:VTIMEZONE", "TZID:Europe/Berlin", "BEGIN:STANDARD",
                                      "DTSTART:19701025T030000", "TZOFFSETFROM:+0200", "TZOFFSETTO:+0100",
                                      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=10", "END:STANDARD", "BEGIN:DAYLIGHT",
                                      "DTSTART:19700329T020000", "TZOFFSETFROM:+0100", "TZOFFSETTO:+0200",
                                      "RRULE:FREQ=YEARLY;BYDAY=-1SU;BYMONTH=3", "END:DAYLIGHT", "END:VTIMEZONE"};
    for (int i = 0; i < kTodos; ++i) {
        const std::string n = std::to_string(i);
        const std::string hour = std::to_string(10 + i % 10);
        lines.insert(lines.end(), {"BEGIN:VTODO", "UID:bench-" + n + "@example.org", "DTSTAMP:20240101T080000Z",
                                   "SUMMARY:Задача номер " + n + ", с запятой"});
        switch (i % 4) {
        case 0:
            lines.insert(lines.end(), {"DTSTART:20240301T" + hour + "0000", "DUE:20240301T" + hour + "3000",
                                       "BEGIN:VALARM", "ACTION:DISPLAY", "TRIGGER;VALUE=DURATION:-PT15M",
                                       "DESCRIPTION:Reminder", "END:VALARM"});
            break;
        case 1:
            lines.insert(lines.end(), {"DTSTART;TZID=Europe/Berlin:20240302T" + hour + "0000",
                                       "DUE;TZID=Europe/Berlin:20240302T" + hour + "4500", "X-MOZ-GENERATION:2"});
            break;
        case 2:
            lines.insert(lines.end(), {"DUE;VALUE=DATE:20240315", "RRULE:FREQ=WEEKLY;INTERVAL=1;BYDAY=MO",
                                       "CATEGORIES:home,errands", "PRIORITY:1"});
            break;
        default:
            lines.insert(lines.end(), {"DTSTART:20240320T090000Z", "DUE:20240320T150000Z",
                                       "DESCRIPTION:Список: молоко\\, хлеб 🥛\\nи ещё одна строка\\, чтобы строка "
                                       "была длиннее семидесяти пяти октетов",
                                       "X-APPLE-SORT-ORDER:" + n});
        }
        lines.push_back("END:VTODO");
    }
    lines.push_back("END:VCALENDAR");
    std::string text;
    for (const std::string& line : lines) AppendFoldedLine(text, line);
    return text;
}

const std::string& CalendarText()
{
    static const std::string text = Calendar();
    return text;
}

// A task list with its identities, as the program object holds them.
struct TTasks {
    TTaskListModel Model;
    TTaskIdentities Identities{Model};
};

void BM_Import(benchmark::State& AState)
{
    const std::string& text = CalendarText();
    for (auto _ : AState) {
        AState.PauseTiming();
        auto tasks = std::make_unique<TTasks>();
        AState.ResumeTiming();
        const TImportReport report = ImportCalendar(text, tasks->Model, tasks->Identities);
        if (report.Added != kTodos) AState.SkipWithError("not every VTODO was taken in");
        AState.PauseTiming();
        tasks.reset();
        AState.ResumeTiming();
    }
}

void BM_Export(benchmark::State& AState)
{
    TTasks tasks;
    if (ImportCalendar(CalendarText(), tasks.Model, tasks.Identities).Added != kTodos)
        AState.SkipWithError("not every VTODO was taken in");
    for (int row = 0; row < tasks.Model.Count(); row += kEditEvery) {
        TTaskFields fields = tasks.Model.At(row).Fields();
        fields.Title += u" (изменено)";
        (void)tasks.Model.Edit(row, fields, TChangeSource::User);
    }
    for (auto _ : AState) {
        TExportResult exported = ExportCalendar(tasks.Model, tasks.Identities);
        benchmark::DoNotOptimize(exported);
    }
}

// ---- the peer -------------------------------------------------------------------

const char* const kPeerScript = R"(
import sys, time, icalendar
with open(sys.argv[1], 'rb') as f:
    data = f.read()
start = time.perf_counter()
calendar = icalendar.Calendar.from_ical(data)
todos = calendar.walk('VTODO')
for todo in todos:
    str(todo.get('summary', '')); str(todo.get('description', '')); str(todo.get('x-zm-name', ''))
    todo.decoded('dtstart', None); todo.decoded('due', None)
imported = time.perf_counter()
for i, todo in enumerate(todos):
    if i % int(sys.argv[2]) == 0:
        todo['summary'] = str(todo.get('summary', '')) + ' (изменено)'
text = calendar.to_ical()
exported = time.perf_counter()
print(len(todos), imported - start, exported - imported)
)";

struct TPeerRun {
    double ImportSeconds = 0;
    double ExportSeconds = 0;
};

// One run of the peer on the calendar, in a file of its own.
bool RunPeer(TPeerRun& ARun, std::string& AError)
{
    const fs::path file = fs::temp_directory_path() / ("zm-bench-ical-" + std::to_string(::getpid()) + ".ics");
    std::ofstream(file, std::ios::binary) << CalendarText();
    const fs::path script = fs::path(file).replace_extension(".py");
    std::ofstream(script, std::ios::binary) << kPeerScript;
    const std::string command = "/usr/bin/python3 " + script.string() + " " + file.string() + " " +
                                std::to_string(kEditEvery) + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    fs::remove(file);
    fs::remove(script);
    int todos = 0;
    if (std::sscanf(output.c_str(), "%d %lf %lf", &todos, &ARun.ImportSeconds, &ARun.ExportSeconds) != 3 ||
        todos != kTodos) {
        AError = "python3-icalendar did not run: " + output.substr(0, 200);
        return false;
    }
    return true;
}

// Each peer run times import and export at once; the export runs use the
// figures the import runs left, so the peer parses no more often than needed.
std::deque<double> gPeerExports;

void BM_PeerImport(benchmark::State& AState)
{
    for (auto _ : AState) {
        TPeerRun run;
        std::string error;
        if (!RunPeer(run, error)) {
            AState.SkipWithError(error.c_str());
            break;
        }
        AState.SetIterationTime(run.ImportSeconds);
        gPeerExports.push_back(run.ExportSeconds);
    }
}

void BM_PeerExport(benchmark::State& AState)
{
    for (auto _ : AState) {
        TPeerRun run;
        std::string error;
        if (!gPeerExports.empty()) {
            run.ExportSeconds = gPeerExports.front();
            gPeerExports.pop_front();
        } else if (!RunPeer(run, error)) {
            AState.SkipWithError(error.c_str());
            break;
        }
        AState.SetIterationTime(run.ExportSeconds);
    }
}

BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeerImport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PeerExport)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"import of 10,000 VTODOs / python3-icalendar (goal <= 1)", "BM_Import", "BM_PeerImport", true},
         {"export of 10,000 VTODOs / python3-icalendar (goal <= 1)", "BM_Export", "BM_PeerExport", true}});
}
