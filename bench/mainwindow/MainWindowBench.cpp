// The main window over 100,000 tasks against a bare QListView over a
// QStringListModel holding the same titles, on the window's thread:
//
//  - each command ("1h", "1d", Delete, editor Ok, "+" with Ok) from the click
//    (for the editor: from its Ok) until the event queue is empty, so the
//    view's layout and paint work the change triggers is inside, and so is a
//    save's snapshot whenever the save falls due; the bare view makes the
//    same change to its model (a row's text, a row removed, a row added)
//    behind the same kind of dialog;
//  - the start-up to a visible, painted window, against reading the same
//    task file's titles into a bare QListWidget and showing it (the goal's
//    measure), and into the bare QListView for reference; each start in a
//    fresh process of its own, as a user starts the program (a process that
//    started once before reuses the memory the first start had to fault in);
//  - the resident memory after start-up of each, from the same processes.
//
// Runs offscreen unless QT_QPA_PLATFORM says otherwise: the raster engine
// draws into the window's backing store there as under X, only the copy to
// an X server is left out, for both sides alike. Goals: each command at most
// 1.5x the bare view's time and under 50 ms; start-up at most 1.3x; memory at
// most 1.5x.
#include "app/MessageBox.h"
#include "app/fmTask.h"
#include "app/unMain.h"
#include "platform/AnsiText.h"
#include "platform/RegionalSettings.h"

#include "NoSessionBus.h"
#include "RatioReporter.h"
#include "TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kTasks = 100000;
constexpr int kRow = kTasks / 2; // the selected task, in the middle of the list
const char* const kTaskFile = "DataBase/tasks.txt";

std::filesystem::path GProgramFile; // where the window's program file lies (its log folder beside it)

// A task file of kTasks tasks, as the program writes it.
void WriteTaskFile()
{
    std::filesystem::create_directories("DataBase");
    std::ofstream file(kTaskFile, std::ios::binary);
    file << kTasks << "\r\n";
    for (int i = 0; i < kTasks; ++i)
        file << "\r\n"
             << "n" << i << "\r\n"
             << WideToAnsi(u"Задача номер " + Utf8ToWide(std::to_string(i))) << "\r\n"
             << "comment " << i << "\r\n"
             << "14.12.2026 07:21:11\r\n15.12.2026 08:00:00\r\n";
}

// Until nothing is left to do: posted events, the view's layout, its paint.
void Settle()
{
    QEventLoop loop;
    for (int i = 0; i < 100 && loop.processEvents(QEventLoop::AllEvents); ++i) {}
}

std::unique_ptr<TfmMain> StartWindow()
{
    auto window = std::make_unique<TfmMain>(TProgramStart{{}, GProgramFile.string()});
    window->show();
    Settle();
    return window;
}

// The task file's titles, read from its lines as the program reads them.
QStringList ReadTitles()
{
    QFile file(QString::fromLatin1(kTaskFile));
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("no task file");
    const QByteArray bytes = file.readAll();
    QStringList titles;
    qsizetype start = 0;
    for (qsizetype line = 0; start < bytes.size(); ++line) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) end = bytes.size();
        if (line % 6 == 3) {
            const qsizetype length = end - start - (end > start && bytes[end - 1] == '\r' ? 1 : 0);
            titles << QString::fromStdU16String(AnsiToWide(std::string_view(bytes.constData() + start, length)));
        }
        start = end + 1;
    }
    return titles;
}

void ShowAtDesignedSize(QWidget& AView)
{
    AView.resize(310, 236);
    AView.show();
    Settle();
}

// The bare view the commands are compared with.
struct TBareList {
    QStringListModel Model;
    QListView View;

    TBareList()
    {
        Model.setStringList(ReadTitles());
        View.setUniformItemSizes(true);
        View.setModel(&Model);
        ShowAtDesignedSize(View);
    }
};

// The bare Qt list of the start-up's and the memory's goals.
struct TBareListWidget {
    QListWidget View;

    TBareListWidget()
    {
        View.addItems(ReadTitles());
        ShowAtDesignedSize(View);
    }
};

// The window and the bare list the commands run on, with the same task
// selected and in sight.
struct TCommandWorld {
    std::unique_ptr<TfmMain> Window = StartWindow();
    TBareList Bare;
    bool Flip = false;

    TCommandWorld()
    {
        Select(Window->ListBox1, kRow);
        Select(&Bare.View, kRow);
        Settle();
    }

    static void Select(QListView* AView, int ARow)
    {
        const QModelIndex index = AView->model()->index(ARow, 0);
        AView->setCurrentIndex(index);
        AView->scrollTo(index, QAbstractItemView::PositionAtCenter);
    }
};

// Made at its first use, ended before the application object.
std::unique_ptr<TCommandWorld> GWorld;

TCommandWorld& World()
{
    if (!GWorld) GWorld = std::make_unique<TCommandWorld>();
    return *GWorld;
}

// Answers the next modal dialog: AFill changes its text, the timing goes on
// and Ok is clicked.
void AnswerWithOk(benchmark::State& AState, std::function<void(QDialog&)> AOk)
{
    QTimer::singleShot(0, [&AState, AOk] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            AState.SkipWithError("no dialog");
            return;
        }
        AState.ResumeTiming();
        AOk(*dialog);
    });
}

void EditorOk(benchmark::State& AState, const QString& ATitle)
{
    AnswerWithOk(AState, [ATitle](QDialog& ADialog) {
        auto& form = static_cast<TFormTask&>(ADialog);
        form.EditTitle->setText(ATitle);
        form.btOk->click();
    });
}

// The bare list's editor: a line and an Ok button, over the list as the
// task editor is over the window.
struct TBareEditor : QDialog {
    QLineEdit* Line = new QLineEdit(this);
    QPushButton* Ok = new QPushButton(QStringLiteral("Ok"), this);
    explicit TBareEditor(QWidget* AOver) : QDialog(AOver)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(Line);
        layout->addWidget(Ok);
        connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    }
};

// The bare list's editor, run modally; its text once Ok was clicked.
std::optional<QString> BareEdit(benchmark::State& AState, QWidget* AOver, const QString& ATitle)
{
    AnswerWithOk(AState, [ATitle](QDialog& ADialog) {
        auto& editor = static_cast<TBareEditor&>(ADialog);
        editor.Line->setText(ATitle);
        editor.Ok->click();
    });
    const auto editor = std::make_unique<TBareEditor>(AOver);
    if (editor->exec() != QDialog::Accepted) return std::nullopt;
    return editor->Line->text();
}

void Window(benchmark::State& AState, QToolButton* TfmMain::*AButton)
{
    TfmMain& window = *World().Window;
    for (auto _ : AState) {
        (window.*AButton)->click();
        Settle();
    }
    if (window.Program()->TaskCount() < kTasks / 2) AState.SkipWithError("the list ran short");
}

void BM_WindowHour(benchmark::State& AState) { Window(AState, &TfmMain::sbHour); }
void BM_WindowDay(benchmark::State& AState) { Window(AState, &TfmMain::sbDay); }
void BM_WindowDelete(benchmark::State& AState) { Window(AState, &TfmMain::sbDelete); }

void BM_WindowEditorOk(benchmark::State& AState)
{
    TfmMain& window = *World().Window;
    for (auto _ : AState) {
        AState.PauseTiming(); // until the editor's Ok
        EditorOk(AState, (World().Flip = !World().Flip) ? QStringLiteral("Изменена") : QStringLiteral("Снова"));
        window.sbEdit->click();
        Settle();
    }
}

void BM_WindowAdd(benchmark::State& AState)
{
    TfmMain& window = *World().Window;
    for (auto _ : AState) {
        AState.PauseTiming(); // until the editor's Ok
        EditorOk(AState, QStringLiteral("Новая"));
        window.sbNew->click();
        Settle();
    }
}

// The bare list's row AIndex shows another text.
void ChangeBareRow(TBareList& ABare, int AIndex)
{
    const QModelIndex index = ABare.Model.index(AIndex, 0);
    ABare.Model.setData(index, index.data().toString() + u'.');
}

void BM_BareHour(benchmark::State& AState)
{
    TBareList& bare = World().Bare;
    for (auto _ : AState) {
        ChangeBareRow(bare, bare.View.currentIndex().row());
        Settle();
    }
}

void BM_BareDelete(benchmark::State& AState)
{
    TBareList& bare = World().Bare;
    for (auto _ : AState) {
        const int row = bare.View.currentIndex().row();
        bare.Model.removeRows(row, 1);
        bare.View.setCurrentIndex(bare.Model.index(row, 0));
        Settle();
    }
}

void BM_BareEditorOk(benchmark::State& AState)
{
    TBareList& bare = World().Bare;
    for (auto _ : AState) {
        AState.PauseTiming();
        const bool flip = (World().Flip = !World().Flip);
        if (const auto text = BareEdit(AState, &bare.View, flip ? QStringLiteral("Изменена") : QStringLiteral("Снова")))
            bare.Model.setData(bare.View.currentIndex(), *text);
        Settle();
    }
}

void BM_BareAdd(benchmark::State& AState)
{
    TBareList& bare = World().Bare;
    for (auto _ : AState) {
        AState.PauseTiming();
        if (const auto text = BareEdit(AState, &bare.View, QStringLiteral("Новая"))) {
            const int row = bare.Model.rowCount();
            bare.Model.insertRows(row, 1);
            bare.Model.setData(bare.Model.index(row, 0), *text);
        }
        Settle();
    }
}

// What one start in a process of its own measured: the time to a painted
// window and the resident set then.
struct TAloneFigures {
    double Ms = -1;
    long Kb = -1;
};

// One side started in a child process in this folder.
TAloneFigures RunAlone(const char* AWhich)
{
    QProcess child;
    child.start(QStringLiteral("/proc/self/exe"), {QStringLiteral("--alone=") + QLatin1String(AWhich)});
    if (!child.waitForFinished(120000) || child.exitCode() != 0) return {};
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2) return {};
    return {figures[0].toDouble(), figures[1].toLong()};
}

void StartAlone(benchmark::State& AState, const char* AWhich)
{
    for (auto _ : AState) {
        const TAloneFigures figures = RunAlone(AWhich);
        if (figures.Ms < 0) {
            AState.SkipWithError("the child did not start");
            return;
        }
        AState.SetIterationTime(figures.Ms / 1000);
    }
}

void BM_WindowStartup(benchmark::State& AState) { StartAlone(AState, "window"); }
void BM_BareListWidgetStartup(benchmark::State& AState) { StartAlone(AState, "listwidget"); }
void BM_BareListViewStartup(benchmark::State& AState) { StartAlone(AState, "listview"); }

// The start-ups first: the command window, made after them, saves into the
// task file they read.
BENCHMARK(BM_WindowStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BareListWidgetStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_BareListViewStartup)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_WindowHour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareHour)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowDay)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowEditorOk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareEditorOk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowAdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareAdd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowDelete)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareDelete)->Unit(benchmark::kMillisecond)->UseRealTime();

// The resident set, in kB, of this process as it stands.
long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// A child's part: one window (or the bare list) started and shown alone;
// prints the time it took in ms and its resident set in kB.
int MeasureAlone(const std::string& AWhich)
{
    std::unique_ptr<TfmMain> window;
    std::unique_ptr<TBareListWidget> listWidget;
    std::unique_ptr<TBareList> listView;
    const auto start = std::chrono::steady_clock::now();
    if (AWhich == "window") window = StartWindow();
    else if (AWhich == "listwidget") listWidget = std::make_unique<TBareListWidget>();
    else listView = std::make_unique<TBareList>();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f %ld\n", took.count(), ResidentKb());
    return 0;
}

void ReportMemory(const char* ALabel, long AWindowKb, long ABareKb)
{
    if (AWindowKb <= 0 || ABareKb <= 0) {
        std::printf("%s: not measured\n", ALabel);
        return;
    }
    std::printf("%s = %.3f (window %ld kB, bare %ld kB)\n", ALabel, double(AWindowKb) / double(ABareKb), AWindowKb,
                ABareKb);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's notes on every shown window would bury the table.
    qInstallMessageHandler([](QtMsgType AType, const QMessageLogContext&, const QString& AText) {
        if (AType >= QtCriticalMsg) std::fprintf(stderr, "%s\n", qPrintable(AText));
    });
    UseNoSessionBus();
    SetAnsiCodePage("WINDOWS-1251");
    PinFormatSettings(HomeFormatSettings());
    QApplication application(argc, argv);
    TMessageBox::RecordOnly(true); // nothing may wait for an answer
    const std::string alone = "--alone=";
    if (argc == 2 && std::string(argv[1]).rfind(alone, 0) == 0) {
        GProgramFile = std::filesystem::current_path() / "ZM_Tasks";
        return MeasureAlone(std::string(argv[1]).substr(alone.size()));
    }

    TempDir dir;
    const ScopedCurrentDir inside(dir.path());
    GProgramFile = dir.path() / "ZM_Tasks";
    WriteTaskFile();
    // The first start makes the side files a user's every later start reads.
    RunAlone("window");
    const long windowKb = RunAlone("window").Kb;
    const long listWidgetKb = RunAlone("listwidget").Kb;
    const long listViewKb = RunAlone("listview").Kb;
    const auto ratio = [](const char* AWhat, const char* AGoal, const char* AWindow, const char* ABare) {
        return TBenchRatio{std::string(AWhat) + ": window / bare QListView, time (goal <= " + AGoal + ")", AWindow,
                           ABare};
    };
    const int result = RunBenchmarksWithRatios(
        argc, argv,
        {ratio("1h", "1.5", "BM_WindowHour", "BM_BareHour"), ratio("1d", "1.5", "BM_WindowDay", "BM_BareHour"),
         ratio("Delete", "1.5", "BM_WindowDelete", "BM_BareDelete"),
         ratio("editor Ok", "1.5", "BM_WindowEditorOk", "BM_BareEditorOk"),
         ratio("add", "1.5", "BM_WindowAdd", "BM_BareAdd"),
         {"start-up to a painted window, fresh processes: window / bare QListWidget, time (goal <= 1.3)",
          "BM_WindowStartup", "BM_BareListWidgetStartup", true},
         {"start-up to a painted window, fresh processes: window / bare QListView (for reference)", "BM_WindowStartup",
          "BM_BareListViewStartup", true}},
        [=] {
            ReportMemory("resident memory after start-up: window / bare QListWidget (goal <= 1.5)", windowKb,
                         listWidgetKb);
            ReportMemory("resident memory after start-up: window / bare QListView (for reference)", windowKb,
                         listViewKb);
        });
    GWorld.reset();
    return result;
}
