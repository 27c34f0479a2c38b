// The program object's log level: the documents it wants, the set it builds
// during Init and what reaches it, the DEBUG switch, the command handler, and
// the set going quietly with the program object.
#include "logset/ProgramLog.h"

#include "logset/LogDocumentsAll.h"
#include "logwindow/LogWindowDocument.h"
#include "platform/Directories.h"
#include "platform/ProcessInfo.h"

#include "LogSetTestSupport.h"
#include "TempDir.h"

#include <QPointer>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The finishing steps that ran, across object lifetimes.
std::vector<std::string> GFinishingSteps;

// A program object of ZM_Tasks' shape: its log folder is "Logs" beside the
// program file. It records its commands and any finishing step that runs.
class TLoggedProgram : public TProgramLog {
public:
    std::vector<std::u16string> Commands;

    bool CallDoneLog() { return DoneLog(); }
    void SetLogTypes(TLogTypes ATypes) { FLogTypes = ATypes; }

protected:
    friend class ::TProgram;
    explicit TLoggedProgram(TProgramStart AStart) : TProgramLog(std::move(AStart)) {}

    void InitObjects() override
    {
        TProgramLog::InitObjects();
        FLogDir = FExeDir + u"Logs/";
        FLogTypes = LogTypeBit(lFile); // the constructor's own set comes after
    }
    bool DoCommand(std::u16string_view AMsg) override
    {
        Commands.emplace_back(AMsg);
        return true;
    }
    bool DoneConnection(std::int32_t ACode) override
    {
        GFinishingSteps.push_back("DoneConnection");
        return TProgramLog::DoneConnection(ACode);
    }
    bool DoneLog() override
    {
        GFinishingSteps.push_back("DoneLog");
        return TProgramLog::DoneLog();
    }
    bool DoneProgram() override
    {
        GFinishingSteps.push_back("DoneProgram");
        return TProgramLog::DoneProgram();
    }
};

class TBareProgramLog : public TProgramLog {
protected:
    friend class ::TProgram;
    explicit TBareProgramLog(TProgramStart AStart) : TProgramLog(std::move(AStart)) {}
};

QList<int> Kinds(const TLogDocuments& ASet)
{
    QList<int> kinds;
    for (std::size_t i = 0; i < ASet.DocumentCount(); ++i) kinds << ASet.DocumentAt(i)->LogType();
    return kinds;
}

TFormLog* Window(const TProgram& AProgram)
{
    auto* document = dynamic_cast<TLogForm*>(AProgram.Logs()->DocumentAt(0));
    return document ? document->Form() : nullptr;
}

QStringList WindowLines(const TProgram& AProgram)
{
    QStringList lines;
    QTreeWidget* tree = Window(AProgram)->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) lines << tree->topLevelItem(i)->text(0);
    return lines;
}

} // namespace

class TestProgramLog : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FDir.emplace();
        FService.emplace();
        GFinishingSteps.clear();
    }
    void cleanup()
    {
        FService.reset();
        FDir.reset();
    }

    void constructionWantsTheThreeDocumentsAndBuildsNoSet()
    {
        auto bare = TProgram::Create<TBareProgramLog>(Start());
        QCOMPARE(bare->LogTypes(), TLogTypes{14});
        QVERIFY(bare->LogDir().empty());
        QVERIFY(!bare->Logs());
        bare.reset();

        auto program = TProgram::Create<TLoggedProgram>(Start());
        QCOMPARE(program->LogTypes(), TLogTypes{14});
        QCOMPARE(program->LogDir(), Utf8ToWide(FDir->str()) + u"/Logs/");
    }

    void initBuildsTheSetAndOnlyItsLastNoticeReachesIt()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start());
        QVERIFY(program->Init());

        QCOMPARE(Kinds(*program->Logs()), (QList<int>{lWindow, lFile, lLogSystem}));
        QVERIFY(dynamic_cast<TLogDocumentsAll*>(program->Logs()));
        // "Инициализация программы" came before the set and reached nobody.
        QCOMPARE(ReadBytes(LogFile()), FileLine(u" INFO    Gen: Программа инициализирована"));
        QCOMPARE(WindowLines(*program), QStringList{"07:09:123 [I] Gen: Программа инициализирована"});
        QVERIFY(WaitForLogService(*program->Logs()));
        QCOMPARE(FService->CallsOf("RegisterClient").size(), 1u);
        QVERIFY(FService->CallsOf("RegisterClient")[0].Args == (std::vector<TVariant>{0, Wide(u"ZM_Tasks")}));
        QCOMPARE(FService->CallsOf("ToLog").size(), 1u);
        QVERIFY(FService->CallsOf("ToLog")[0].Args ==
                (std::vector<TVariant>{int(ltInformation), int(lgGeneral), Wide(u"Программа инициализирована")}));

        QVERIFY(program->Log(lgGeneral, ltError, WideToAnsi(u"Сбой %d"), {2}));
        QCOMPARE(WindowLines(*program).first(), QStringLiteral("07:09:123 [E] Gen: Сбой 2"));
        QVERIFY(ReadBytes(LogFile()).ends_with(FileLine(u" ERROR   Gen: Сбой 2")));
        QVERIFY(WaitForLogService(*program->Logs()));
        QCOMPARE(FService->CallsOf("ToLog").size(), 2u);
    }

    void debugShowsTheWindowDuringInit_data()
    {
        QTest::addColumn<QString>("param");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no switch") << "" << false;
        QTest::newRow("/DEBUG") << "/DEBUG" << true;
        QTest::newRow("-debug") << "-debug" << true;
        QTest::newRow("/debugx") << "/debugx" << false;
    }
    void debugShowsTheWindowDuringInit()
    {
        QFETCH(QString, param);
        QFETCH(bool, shown);
        std::vector<std::string> params;
        if (!param.isEmpty()) params.push_back(param.toStdString());
        auto program = TProgram::Create<TLoggedProgram>(Start(params));
        program->Init();
        QCOMPARE(Window(*program)->isVisible(), shown);
        // Shown or not, the window holds every line.
        QCOMPARE(WindowLines(*program).size(), 1);
    }

    void commandHandlerIsTheProgramsDoCommand()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start());
        program->Init();
        for (std::size_t i = 0; i < program->Logs()->DocumentCount(); ++i)
            QCOMPARE(program->Logs()->DocumentAt(i)->OnCommand()(u"status"), wbTrue);
        QCOMPARE(program->Commands, std::vector<std::u16string>(3, u"status"));
    }

    void doneLogClosesAndReleasesTheSet()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start());
        program->Init();
        const QPointer<TFormLog> window = Window(*program);
        QVERIFY(program->CallDoneLog());
        QVERIFY(!program->Logs());
        QVERIFY(window.isNull());
        QVERIFY(!program->Log(lgGeneral, ltInformation, "after"));
    }

    // Leaving the program: the set, its documents and the window go with the
    // program object, no finishing step runs and nothing more is logged.
    void releaseEndsTheSetQuietly()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start());
        program->Init();
        const QPointer<TFormLog> window = Window(*program);
        const std::string file = ReadBytes(LogFile());
        QVERIFY(WaitForLogService(*program->Logs()));
        const std::size_t serviceCalls = FService->Calls.size();

        program.reset();

        QVERIFY(window.isNull());
        QCOMPARE(TProgram::Current(), nullptr);
        QVERIFY(GFinishingSteps.empty());
        QCOMPARE(ReadBytes(LogFile()), file);
        QCOMPARE(FService->Calls.size(), serviceCalls);
    }

    void programsOwnSetHoldsNoProgramDocument()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start());
        program->SetLogTypes(30);
        program->Init();
        QCOMPARE(Kinds(*program->Logs()), (QList<int>{lWindow, lFile, lLogSystem}));
        QCOMPARE(ReadBytes(LogFile()), FileLine(u" INFO    Gen: Программа инициализирована"));
    }

    void secondInitReplacesTheSet()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start());
        program->Init();
        const QPointer<TFormLog> first = Window(*program);
        program->Init();
        QVERIFY(first.isNull());
        QCOMPARE(Kinds(*program->Logs()), (QList<int>{lWindow, lFile, lLogSystem}));
    }

    // Log calls may come from any thread: one worker logs 30,000 messages
    // while the window's thread logs too and paints its shown window. Every
    // line reaches the window on its own thread, in the order of logging.
    void messagesOfAnotherThreadReachTheShownWindow()
    {
        auto program = TProgram::Create<TLoggedProgram>(Start({"/DEBUG"}));
        program->SetLogTypes(LogTypeBit(lWindow));
        program->Init();
        TFormLog* window = Window(*program);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        constexpr int kMessages = 30000;
        std::atomic<bool> done{false};
        std::thread worker([&] {
            for (int i = 0; i < kMessages; ++i) program->Log(lgGeneral, ltInformation, "worker %d", {i});
            done = true;
        });
        for (int turn = 0; !done; ++turn) {
            program->Log(lgGeneral, ltWarning, "window %d", {turn});
            window->repaint();
            QCoreApplication::processEvents();
        }
        worker.join();

        const QStringList lines = WindowLines(*program);
        QVERIFY(!lines.isEmpty() && lines.size() <= int(TFormLog::MaxLines) + 1);
        // Newest on top: the worker's own lines count down from its last one
        // without a gap, and so do the window thread's.
        int nextWorker = kMessages - 1;
        int nextWindow = -1;
        for (const QString& line : lines) {
            const QStringList words = line.split(u' ');
            QCOMPARE(words.size(), 5);
            const int number = words[4].toInt();
            if (words[3] == "worker") {
                QCOMPARE(number, nextWorker--);
            } else {
                QCOMPARE(words[3], QStringLiteral("window"));
                if (nextWindow >= 0) QCOMPARE(number, nextWindow);
                nextWindow = number - 1;
            }
        }
    }

private:
    TProgramStart Start(std::vector<std::string> AParams = {}) const
    {
        return {std::move(AParams), (FDir->path() / "ZM_Tasks").string()};
    }
    // The text log file is named after the running program file: this test.
    fs::path LogFile() const { return FDir->path() / "Logs" / (ExtractFileName(ProgramFilePath()) + ".log"); }

    std::optional<TLogSetTestDir> FDir;
    std::optional<TFakeLogService> FService;
};

QTEST_MAIN(TestProgramLog)
#include "ProgramLogQTest.moc"
