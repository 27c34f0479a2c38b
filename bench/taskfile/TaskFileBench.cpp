// The load of 100,000 tasks beside reading the same bytes, and the saves of
// 100 and 100,000 tasks beside a floor with the same durable steps, in one
// run, with the ratios printed at the end: the first save of a session
// (nothing kept from an earlier text) and a save after a command (the
// records of unchanged tasks copied), each also by its part on the
// user-interface thread (the snapshot of the list as the file's text). Each
// iteration works in a folder of its own under TMPDIR; setting up and
// removing it is not timed.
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
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kTasks = 100000;
constexpr int kFewTasks = 100;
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

ComPtr<TAITaskList> MakeTasks(int ACount)
{
    ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
    const TDateTime first = EncodeDateTime({2026, 1, 1, 8, 30, 15, 0});
    for (int i = 0; i < ACount; ++i) {
        ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        const std::u16string number = Utf8ToWide(std::to_string(i));
        task->SetName(u"Задача " + number);
        task->SetTitle(u"Позвонить по заказу №" + number);
        task->SetDescription(u"Комментарий к заданию " + number + u", call back");
        task->SetDateTimeStart(i % 10 == 0 ? EncodeDate(2026, 1, 1) : first + i / 1440.0 + i % 7 / 86400.0);
        task->SetDateTimeEnd(task->DateTimeStart() + 1.5);
        list->Add(std::move(task));
    }
    return list;
}

struct TFixture {
    TFixture()
    {
        SetAnsiCodePage("WINDOWS-1251");
        PinFormatSettings(HomeFormatSettings());
        Tasks = MakeTasks(kTasks);
        Text = TTaskFile::BuildText(*Tasks, {});
        FewTasks = MakeTasks(kFewTasks);
        FewText = TTaskFile::BuildText(*FewTasks, {});
    }
    ComPtr<TAITaskList> Tasks;
    std::string Text;
    ComPtr<TAITaskList> FewTasks;
    std::string FewText;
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

// Runs ABody timed, each iteration in a fresh folder holding the task file
// AExisting; ASetUp runs untimed before ABody.
template <class S, class F>
void InFreshFolders(benchmark::State& AState, const std::string& AExisting, S&& ASetUp, F&& ABody)
{
    for (auto _ : AState) {
        AState.PauseTiming();
        {
            TIterationDir dir;
            WriteOrDie(kPath, AExisting, false);
            ASetUp();
            AState.ResumeTiming();
            ABody();
            AState.PauseTiming();
        }
        AState.ResumeTiming();
    }
}

template <class F>
void InFreshFolders(benchmark::State& AState, const std::string& AExisting, F&& ABody)
{
    InFreshFolders(AState, AExisting, [] {}, std::forward<F>(ABody));
}

// What the saves find in place: a task file this process read, so no save
// takes it for a version changed behind its back. Its size does not matter:
// the old file is kept by a link, not by a copy.
const std::string kExisting = "0\r\n";

void SetSavedBytes(benchmark::State& AState, std::size_t ABytes)
{
    AState.SetBytesProcessed(static_cast<std::int64_t>(AState.iterations() * ABytes));
}

void SyncFolderOrDie(const char* AFolder)
{
    const int folder = ::open(AFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0 || ::fsync(folder) != 0 || ::close(folder) != 0) throw std::runtime_error("folder fsync failed");
}

void BM_LoadTasks(benchmark::State& AState)
{
    InFreshFolders(AState, Fixture().Text, [&] {
        ComPtr<TAITaskList> list = TAITaskList::Create(nullptr, 0);
        TTaskFile file(kPath);
        if (file.Load(*list).Errno || list->Count() != kTasks) AState.SkipWithError("not every task loaded");
        AState.PauseTiming(); // letting go of the tasks is not part of loading
        list->Dispose();
        list.reset();
        AState.ResumeTiming();
    });
}

// Reading the same file in one go and splitting it into lines.
void BM_LoadFloor(benchmark::State& AState)
{
    InFreshFolders(AState, Fixture().Text, [&] {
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

const ComPtr<TAITaskList>& TasksOf(const benchmark::State& AState)
{
    return AState.range(0) == kTasks ? Fixture().Tasks : Fixture().FewTasks;
}

const std::string& TextOf(const benchmark::State& AState)
{
    return AState.range(0) == kTasks ? Fixture().Text : Fixture().FewText;
}

// A task file this session read, in a fresh folder: set up untimed.
std::optional<TTaskFile> ReadTaskFile()
{
    std::optional<TTaskFile> file(std::in_place, kPath);
    ComPtr<TAITaskList> nothing = TAITaskList::Create(nullptr, 0);
    if (file->Load(*nothing).Errno) throw std::runtime_error("the task file could not be read");
    return file;
}

// The first save of a session: the text made from the list with nothing
// kept yet, written into the file beside the old one.
void BM_SaveTasks(benchmark::State& AState)
{
    std::optional<TTaskFile> file;
    InFreshFolders(
        AState, kExisting, [&] { file = ReadTaskFile(); },
        [&] {
            if (!file->Save(*TasksOf(AState)).Ok()) AState.SkipWithError("save failed");
        });
    SetSavedBytes(AState, TextOf(AState).size());
}

// Its part on the user-interface thread: the text made with nothing kept.
void BM_FirstSnapshot(benchmark::State& AState)
{
    for (auto _ : AState) {
        TTaskFileText text;
        benchmark::DoNotOptimize(text.Make(*TasksOf(AState), {}).Text().data());
        AState.PauseTiming(); // letting go of the rooms is not part of it
        { const TTaskFileText gone = std::move(text); }
        AState.ResumeTiming();
    }
}

// The save's durable steps with the bytes already made: a new file beside
// the task file, written and flushed, the old one linked as the backup, the
// new one renamed over it, the folder flushed.
void BM_SaveFloor(benchmark::State& AState)
{
    const std::string& bytes = TextOf(AState);
    InFreshFolders(AState, kExisting, [&] {
        const std::string temp = kPath + ".floor";
        WriteOrDie(temp, bytes, true);
        const std::string backupTemp = kPath + ".bak.floor";
        if (::link(kPath.c_str(), backupTemp.c_str()) != 0 ||
            ::rename(backupTemp.c_str(), (kPath + ".bak").c_str()) != 0 || ::rename(temp.c_str(), kPath.c_str()) != 0)
            throw std::runtime_error("the floor's link or rename failed");
        SyncFolderOrDie("DataBase");
    });
    SetSavedBytes(AState, bytes.size());
}

// Writing and flushing the bytes alone: what the data's durability costs on
// this disk, without the steps that keep the old file.
void BM_WriteSyncOnly(benchmark::State& AState)
{
    InFreshFolders(AState, kExisting, [&] { WriteOrDie(kPath, Fixture().Text, true); });
    SetSavedBytes(AState, Fixture().Text.size());
}

// A save after a command, as the main window runs it: the command (one task
// postponed by an hour), the snapshot of the list as the file's text on the
// user-interface thread, made from the records of the previous one; then the
// durable write on the writer thread.
class TCommandSaves {
public:
    explicit TCommandSaves(const benchmark::State& AState) : FList(*TasksOf(AState))
    {
        Snapshot(); // the previous save's
    }

    void Command()
    {
        const ComPtr<TAITask> task = FList.GetTask(FNext);
        task->SetDateTimeEnd(task->DateTimeEnd() + OneHour);
        FNext = (FNext + 1) % FList.Count();
    }
    TTaskFileSnapshot Snapshot() { return FText.Make(FList, {}); }

private:
    TAITaskList& FList;
    TTaskFileText FText;
    int FNext = 0;
};

void BM_CommandSnapshot(benchmark::State& AState)
{
    TCommandSaves saves(AState);
    for (auto _ : AState) {
        saves.Command();
        benchmark::DoNotOptimize(saves.Snapshot().Text().data());
    }
}

void BM_CommandSave(benchmark::State& AState)
{
    TCommandSaves saves(AState);
    std::optional<TTaskFile> file;
    InFreshFolders(
        AState, kExisting, [&] { file = ReadTaskFile(); },
        [&] {
            saves.Command();
            if (!file->SaveText(saves.Snapshot().Text()).Ok()) AState.SkipWithError("save failed");
        });
    SetSavedBytes(AState, TextOf(AState).size());
}

void BothSizes(benchmark::internal::Benchmark* ABenchmark)
{
    ABenchmark->Arg(kFewTasks)->Arg(kTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_LoadTasks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveFloor)->Apply(BothSizes);
BENCHMARK(BM_WriteSyncOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SaveTasks)->Apply(BothSizes);
BENCHMARK(BM_FirstSnapshot)->Apply(BothSizes);
BENCHMARK(BM_CommandSave)->Apply(BothSizes);
BENCHMARK(BM_CommandSnapshot)->Apply(BothSizes);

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
    const auto run = [](const char* AName, int ATasks) {
        return std::string(AName) + "/" + std::to_string(ATasks) + "/real_time";
    };
    std::vector<TBenchRatio> ratios{{"BM_LoadTasks / BM_LoadFloor (goal <= 2)", "BM_LoadTasks", "BM_LoadFloor"}};
    for (const int tasks : {kFewTasks, kTasks}) {
        const std::string count = tasks == kTasks ? "100,000 tasks" : "100 tasks";
        const std::string floor = run("BM_SaveFloor", tasks);
        ratios.push_back({"save after a command, " + count + " / floor (goal <= 1.5)", run("BM_CommandSave", tasks),
                          floor});
        ratios.push_back({"first save of a session, " + count + " / floor (goal <= 1.5)", run("BM_SaveTasks", tasks),
                          floor});
        ratios.push_back({"after a command, " + count + ": user-interface thread / whole",
                          run("BM_CommandSnapshot", tasks), run("BM_CommandSave", tasks)});
        ratios.push_back({"first save, " + count + ": user-interface thread / whole", run("BM_FirstSnapshot", tasks),
                          run("BM_SaveTasks", tasks)});
    }
    ratios.push_back({"floor, 100,000 tasks / BM_WriteSyncOnly", run("BM_SaveFloor", kTasks), "BM_WriteSyncOnly"});
    return RunBenchmarksWithRatios(argc, argv, std::move(ratios));
}
