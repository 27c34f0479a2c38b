// Lines per second through TLogFileText beside the floor of the same number of
// bare stat + open(O_APPEND) + write + close calls with lines of the same
// length, in one run, with the document's speed as a share of the floor's
// printed at the end. Each benchmark writes in a folder of its own and starts
// a new file every kLinesPerFile lines (timed in both), so no file reaches the
// rotation size. Apart from these, the line that rotates an oversized log
// (moved to ".old") beside the same rotation done by copying the file.
#include "log/LogFileText.h"
#include "platform/AnsiText.h"
#include "platform/RegionalSettings.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int kLinesPerFile = 4000;
constexpr std::u16string_view kPlainText = u"Инициализация соединения с ядром: модуль ZM_Tasks";
constexpr std::u16string_view kFormatText = u"Инициализация соединения с ядром: модуль %s, шаг %d";
// The line of either text: stamp, label, "Gen: ", message, CR LF.
constexpr std::size_t kLineLength = 23 + 9 + 5 + kPlainText.size() + 2;

class TBenchDir {
public:
    TBenchDir()
    {
        std::string pattern = (fs::temp_directory_path() / "zm-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        FPath = pattern;
    }
    ~TBenchDir()
    {
        std::error_code ignored;
        fs::remove_all(FPath, ignored);
    }
    std::string File(const char* AName) const { return (FPath / AName).string(); }

private:
    fs::path FPath;
};

void Settle()
{
    SetAnsiCodePage("WINDOWS-1251");
    PinFormatSettings(HomeFormatSettings());
}

template <class F>
void LinesThroughDocument(benchmark::State& AState, F&& ALogLine)
{
    Settle();
    TBenchDir dir;
    const std::string path = dir.File("ZM_Tasks.log");
    ComPtr<TLogFileText> document = TLogFileText::Create(Utf8ToWide(path));
    for (auto _ : AState) {
        for (int i = 0; i < kLinesPerFile; ++i) ALogLine(*document, i);
        ::unlink(path.c_str());
    }
    document.reset();
    AState.SetItemsProcessed(AState.iterations() * kLinesPerFile);
}

// The program's road: wide text, narrowed by the document.
void BM_LogFileText(benchmark::State& AState)
{
    LinesThroughDocument(AState, [](TLogFileText& ADocument, int) {
        ADocument.LogW(lgGeneral, ltInformation, kPlainText);
    });
}

// The narrow entry: the document's own work without the conversion to the
// ANSI code page.
void BM_LogFileTextNarrow(benchmark::State& AState)
{
    const std::string text = WideToAnsi(kPlainText);
    LinesThroughDocument(AState, [&](TLogFileText& ADocument, int) {
        ADocument.Log(lgGeneral, ltInformation, text);
    });
}

// The same line length with two arguments to fill in.
void BM_LogFileTextFormat(benchmark::State& AState)
{
    LinesThroughDocument(AState, [](TLogFileText& ADocument, int ALine) {
        ADocument.LogW(lgGeneral, ltInformation, kFormatText, {u"ZM_Tasks", ALine % 10});
    });
}

void BM_Floor(benchmark::State& AState)
{
    TBenchDir dir;
    const std::string path = dir.File("ZM_Tasks.log");
    std::string line(kLineLength - 2, 'x');
    line += "\r\n";
    for (auto _ : AState) {
        for (int i = 0; i < kLinesPerFile; ++i) {
            struct stat status {};
            benchmark::DoNotOptimize(::stat(path.c_str(), &status));
            const int file = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
            if (file < 0 || ::write(file, line.data(), line.size()) != static_cast<ssize_t>(line.size()) ||
                ::close(file) != 0)
                AState.SkipWithError("the floor's line failed");
        }
        ::unlink(path.c_str());
    }
    AState.SetItemsProcessed(AState.iterations() * kLinesPerFile);
}

// A log of kOversizedLog bytes (sparse, made outside the timing) and the
// line that finds it: the document moves it aside and starts a new file.
constexpr off_t kOversizedLog = 256 << 20;

template <class F>
void RotatingLine(benchmark::State& AState, F&& ARotateAndLog)
{
    Settle();
    TBenchDir dir;
    const std::string path = dir.File("ZM_Tasks.log");
    ComPtr<TLogFileText> document = TLogFileText::Create(Utf8ToWide(path));
    for (auto _ : AState) {
        AState.PauseTiming();
        const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (file < 0 || ::ftruncate(file, kOversizedLog) != 0) AState.SkipWithError("the oversized log failed");
        ::close(file);
        AState.ResumeTiming();
        ARotateAndLog(*document, path);
    }
    document.reset();
}

void BM_RotationByMove(benchmark::State& AState)
{
    RotatingLine(AState, [](TLogFileText& ADocument, const std::string&) {
        ADocument.Log(lgGeneral, ltInformation, "first line of the new file");
    });
}

// The same rotation with the copy it used to make: old generation copied,
// the file removed, then the line.
void BM_RotationByCopy(benchmark::State& AState)
{
    RotatingLine(AState, [&AState](TLogFileText& ADocument, const std::string& APath) {
        if (!CopyLogFile(APath, APath + ".old")) AState.SkipWithError("the copy failed");
        ::unlink(APath.c_str());
        ADocument.Log(lgGeneral, ltInformation, "first line of the new file");
    });
}

BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogFileText)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogFileTextNarrow)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogFileTextFormat)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RotationByMove)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_RotationByCopy)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    // Lines per second as a share of the floor's: the floor's time over the document's.
    std::vector<TBenchRatio> shares;
    for (const char* document : {"BM_LogFileText", "BM_LogFileTextNarrow", "BM_LogFileTextFormat"})
        shares.push_back({std::string(document) + " lines/s as a share of BM_Floor (goal >= 0.9)", "BM_Floor", document});
    shares.push_back({"BM_RotationByCopy time over BM_RotationByMove's (how much the move saves)", "BM_RotationByCopy",
                      "BM_RotationByMove"});
    return RunBenchmarksWithRatios(argc, argv, std::move(shares));
}
