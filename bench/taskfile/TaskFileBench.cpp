// Load and save of 100,000 tasks beside their floors, in one run, with the
// ratios printed at the end. Each iteration works in a folder of its own under
// TMPDIR; setting up and removing it is not timed.
#include "app/TaskFile.h"
#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTasks = 100000;
const std::string kPath = "DataBase/tasks.txt";

// One iteration's folder, made the current directory while it lives.
class TIterationDir {
public:
    TIterationDir() : FPrevious(fs::current_path())
    {
        std::string pattern = (fs::temp_directory_path() / "zm-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
        fs::create_directory(FPath / "DataBase");
        fs::current_path(FPath);
    }
    ~TIterationDir()
    {
        std::error_code ignored;
        fs::current_path(FPrevious, ignored);
        fs::remove_all(FPath, ignored);
    }

private:
    fs::path FPrevious;
    fs::path FPath;
};

ComPtr<TAITaskList> MakeTasks()
{
    ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
    const TDateTime first = EncodeDateTime({2026, 1, 1, 8, 30, 15, 0});
    for (int i = 0; i < kTasks; ++i) {
        ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        const std::u16string number = Utf8ToWide(std::to_string(i));
        task->Name = u"Задача " + number;
        task->Title = u"Позвонить по заказу №" + number;
        task->Description = u"Комментарий к заданию " + number + u", call back";
        task->DateTimeStart = i % 10 == 0 ? EncodeDate(2026, 1, 1) : first + i / 1440.0 + i % 7 / 86400.0;
        task->DateTimeEnd = task->DateTimeStart + 1.5;
        list->Add(std::move(task));
    }
    return list;
}

struct TFixture {
    TFixture()
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
        Tasks = MakeTasks();
        Text = TTaskFile::BuildText(*Tasks, {});
    }
    ComPtr<TAITaskList> Tasks;
    std::string Text;
};

const TFixture& Fixture()
{
    static const TFixture fixture;
    return fixture;
}

void WriteOrDie(const std::string& APath, std::string_view ABytes, bool ASync)
{
    const int file = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0 || ::write(file, ABytes.data(), ABytes.size()) != static_cast<ssize_t>(ABytes.size()) ||
        (ASync && ::fsync(file) != 0) || ::close(file) != 0)
        throw std::runtime_error("writing the floor's file failed");
}

// Runs ABody timed, each iteration in a fresh folder holding the task file.
template <class F>
void InFreshFolders(benchmark::State& AState, F&& ABody)
{
    const TFixture& fixture = Fixture();
    for (auto _ : AState) {
        AState.PauseTiming();
        {
            TIterationDir dir;
            WriteOrDie(kPath, fixture.Text, false);
            AState.ResumeTiming();
            ABody();
            AState.PauseTiming();
        }
        AState.ResumeTiming();
    }
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * fixture.Text.size()));
}

void BM_LoadTasks(benchmark::State& AState)
{
    InFreshFolders(AState, [&] {
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        file.Load(*list);
        if (list->Count() != kTasks) AState.SkipWithError("not every task loaded");
        AState.PauseTiming(); // letting go of the tasks is not part of loading
        list->Dispose();
        list.reset();
        AState.ResumeTiming();
    });
}

// Reading the same file in one go and splitting it into lines.
void BM_LoadFloor(benchmark::State& AState)
{
    InFreshFolders(AState, [&] {
        TFileBytes bytes;
        if (!ReadWholeFile(kPath, bytes).Ok()) AState.SkipWithError("read failed");
        std::vector<std::string_view> lines;
        std::string_view rest = bytes.View();
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines.push_back(line);
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
        benchmark::DoNotOptimize(lines.data());
        if (lines.size() != 1 + 6 * static_cast<std::size_t>(kTasks)) AState.SkipWithError("wrong line count");
    });
}

void BM_SaveTasks(benchmark::State& AState)
{
    InFreshFolders(AState, [&] {
        TTaskFile file(kPath);
        if (!file.Save(*Fixture().Tasks).Ok()) AState.SkipWithError("save failed");
    });
}

// Writing the same bytes to a file, flushed to the disk as the save does.
void BM_SaveFloor(benchmark::State& AState)
{
    InFreshFolders(AState, [&] { WriteOrDie(kPath, Fixture().Text, true); });
}

// The same without the flush: what durability costs on this disk.
void BM_SaveFloorNoSync(benchmark::State& AState)
{
    InFreshFolders(AState, [&] { WriteOrDie(kPath, Fixture().Text, false); });
}

BENCHMARK(BM_LoadTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloorNoSync)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // glibc raises its thresholds once a large block is freed, after which the
    // floor's 12 MB buffer comes from the kept heap instead of fresh pages;
    // whether that happens depended on what the fixture allocated. Fixed
    // thresholds give the store and its floors fresh memory at every
    // iteration, as a program that reads its file at start has.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    return RunBenchmarksWithRatios(argc, argv,
                                   {{"BM_LoadTasks / BM_LoadFloor (goal <= 2)", "BM_LoadTasks", "BM_LoadFloor"},
                                    {"BM_SaveTasks / BM_SaveFloor (goal <= 2)", "BM_SaveTasks", "BM_SaveFloor"},
                                    {"BM_SaveTasks / BM_SaveFloorNoSync", "BM_SaveTasks", "BM_SaveFloorNoSync"}});
}
