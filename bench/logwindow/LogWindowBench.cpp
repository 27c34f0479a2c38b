// Messages per second through the log window (TFormLog::Log: codes, format,
// time, image, line bookkeeping, cap) against inserting the same final texts,
// held as UTF-16 strings like every text of the program, at the top of a bare
// QTreeWidget cleared at the same cap. 30000 messages per iteration, so the
// cap clears the window twice. Both hidden (the program's usual state, no
// DEBUG switch) and both shown (DEBUG). The window puts its lines into the
// view in batches; the last batch is inserted inside the timing. Painting is
// left out for both. Each iteration starts from a trimmed heap, so the order
// of the runs weighs less on the figures. Runs offscreen unless told
// otherwise; the ratios of the rates are printed at the end. On a shared
// machine add --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true.
#include "logwindow/unLogFormTree.h"
#include "platform/AnsiText.h"
#include "platform/RegionalSettings.h"

#include "RatioReporter.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include <cstdio>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kMessages = 30000;
constexpr std::size_t kCap = TFormLog::MaxLines;

struct TMessage {
    TLogGroupMessage Group;
    TLogTypeMessage Type;
    TParams Params;
};

const std::u16string kFormat = u"Обработка записи %d: %s";

// Every message type in turn, as a program's mix of notices, warnings and errors.
const std::vector<TMessage>& Messages()
{
    static const std::vector<TMessage> messages = [] {
        std::vector<TMessage> result;
        result.reserve(kMessages);
        for (int i = 0; i < kMessages; ++i) {
            const auto type = static_cast<TLogTypeMessage>(i % 4);
            const std::u16string name = u"заказ " + Utf8ToWide(std::to_string(i * 7919 % 100000));
            result.push_back({lgGeneral, type, {i, name}});
        }
        return result;
    }();
    return messages;
}

// The texts the window shows for the same messages, built once before the
// runs and held as the program holds text (UTF-16 strings).
const std::vector<std::u16string>& ShownTexts()
{
    static const std::vector<std::u16string> texts = [] {
        std::vector<std::u16string> result;
        result.reserve(kMessages);
        TFormLog form;
        for (const TMessage& message : Messages()) {
            form.Log(message.Group, message.Type, kFormat, message.Params);
            result.push_back(form.Lines().back().Item->text(0).toStdU16String());
        }
        return result;
    }();
    return texts;
}

// A window shown and settled before the timing starts; hidden otherwise.
void Prepare(QWidget& AWindow, bool AShown)
{
    if (!AShown) return;
    AWindow.show();
    QCoreApplication::processEvents();
}

void LogWindow(benchmark::State& AState, bool AShown)
{
    const std::vector<TMessage>& messages = Messages();
    for (auto _ : AState) {
        AState.PauseTiming();
        auto form = std::make_unique<TFormLog>();
        Prepare(*form, AShown);
        AState.ResumeTiming();
        for (const TMessage& message : messages) form->Log(message.Group, message.Type, kFormat, message.Params);
        // The lines still waiting join the view inside the timing: the window
        // pays for every line the bare widget holds.
        benchmark::DoNotOptimize(form->Tree());
        AState.PauseTiming();
        if (form->Tree()->topLevelItemCount() != static_cast<int>(kMessages % (kCap + 1)))
            AState.SkipWithError("the cap did not clear the lines");
        form.reset();
        ::malloc_trim(0);
        AState.ResumeTiming();
    }
    AState.SetItemsProcessed(AState.iterations() * kMessages);
}

void BareTreeWidget(benchmark::State& AState, bool AShown)
{
    const std::vector<std::u16string>& texts = ShownTexts();
    for (auto _ : AState) {
        AState.PauseTiming();
        auto tree = std::make_unique<QTreeWidget>();
        tree->setColumnCount(1);
        Prepare(*tree, AShown);
        std::size_t held = 0;
        AState.ResumeTiming();
        for (const std::u16string& text : texts) {
            if (held > kCap) {
                tree->clear();
                held = 0;
            }
            auto* item = new QTreeWidgetItem();
            item->setText(0, QString::fromStdU16String(text));
            tree->insertTopLevelItem(0, item);
            ++held;
        }
        AState.PauseTiming();
        if (tree->topLevelItemCount() != static_cast<int>(kMessages % (kCap + 1)))
            AState.SkipWithError("the cap did not clear the lines");
        tree.reset();
        ::malloc_trim(0);
        AState.ResumeTiming();
    }
    AState.SetItemsProcessed(AState.iterations() * kMessages);
}

void BM_LogWindowHidden(benchmark::State& AState) { LogWindow(AState, false); }
void BM_BareTreeWidgetHidden(benchmark::State& AState) { BareTreeWidget(AState, false); }
void BM_LogWindowShown(benchmark::State& AState) { LogWindow(AState, true); }
void BM_BareTreeWidgetShown(benchmark::State& AState) { BareTreeWidget(AState, true); }

BENCHMARK(BM_LogWindowHidden)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTreeWidgetHidden)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogWindowShown)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareTreeWidgetShown)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    SetAnsiCodePage(kDefaultAnsiCodePage);
    PinFormatSettings(HomeFormatSettings());
    Messages();
    ShownTexts();
    ::malloc_trim(0);
    // Messages per second, window over bare widget: the bare widget's time over the window's.
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"Hidden: log window / bare QTreeWidget, messages per second (goal >= 0.8)", "BM_BareTreeWidgetHidden",
          "BM_LogWindowHidden"},
         {"Shown: log window / bare QTreeWidget, messages per second (goal >= 0.8)", "BM_BareTreeWidgetShown",
          "BM_LogWindowShown"}});
}
