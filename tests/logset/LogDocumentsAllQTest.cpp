// The program's log set: which documents a set of kinds gives and in which
// order, where the text log file lies, what reaches each document, the report
// of a log system that cannot be made, the window's placement node, and the
// documents going with the set.
#include "logset/LogDocumentsAll.h"

#include "log/LogSystem.h"
#include "logwindow/LogWindowDocument.h"
#include "platform/Directories.h"
#include "platform/ProcessInfo.h"
#include "xml/unXml.h"

#include "LogSetTestSupport.h"
#include "TempDir.h"

#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <optional>
#include <stdexcept>

namespace fs = std::filesystem;

// QtTest carries data columns as QVariant, so this type has to be known to the meta-type system
// before addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(std::function<void()>)

namespace {

using TLogSetPtr = ComPtr<TLogDocumentsAll>;

// The sum of 2, 4 and 8, one bit for each kind. Adding 16 for the program document gives 30, which
// names every kind.
constexpr TLogTypes kProgramSet = 14; // window, text file, log system

// A set assembled for a program file of the test's choosing, whose log system
// step can be made to fail.
class TTestLogSet : public TLogDocumentsAll {
public:
    static ComPtr<TTestLogSet> Create(TLogTypes ALogTypes, const fs::path& ALogDir, const fs::path& AExePath,
                                            std::function<void()> ALogSystemFailure = {},
                                            std::string_view AName = "ZM_Tasks")
    {
        // The documents are added after construction, when the virtual CreateLogSystem reaches the
        // override below. A call from the base class constructor would not get there.
        ComPtr<TTestLogSet> set(new TTestLogSet(std::move(ALogSystemFailure)));
        set->AddDocuments(nullptr, ALogTypes, Dir(ALogDir), 7, AName, Utf8ToWide(AExePath.string()));
        return set;
    }

    // A folder as the set takes it: ending in '/', or empty.
    static std::u16string Dir(const fs::path& AFolder)
    {
        return AFolder.empty() ? std::u16string() : Utf8ToWide(AFolder.string()) + u"/";
    }

protected:
    explicit TTestLogSet(std::function<void()> ALogSystemFailure) : FLogSystemFailure(std::move(ALogSystemFailure)) {}

    ComPtr<TLogDocument> CreateLogSystem(std::int32_t AId, std::string_view AName) override
    {
        // A failure that throws takes the place of the real step. If it returns, or none was
        // given, the real log system document is made.
        if (FLogSystemFailure) FLogSystemFailure();
        return TLogDocumentsAll::CreateLogSystem(AId, AName);
    }

private:
    std::function<void()> FLogSystemFailure;
};

QList<int> Kinds(const TLogDocuments& ASet)
{
    QList<int> kinds;
    for (std::size_t i = 0; i < ASet.DocumentCount(); ++i) kinds << ASet.DocumentAt(i)->LogType();
    return kinds;
}

TLogForm* Window(const TLogDocuments& ASet)
{
    // A window document comes first in a set that has one. The result is null for an empty set and
    // for a set that starts with another kind.
    return ASet.DocumentCount() ? dynamic_cast<TLogForm*>(ASet.DocumentAt(0)) : nullptr;
}

QStringList WindowLines(const TLogDocuments& ASet)
{
    QStringList lines;
    // The set must start with a window document, since the result of Window is used without a
    // check. Only top-level lines and their first column are read.
    QTreeWidget* tree = Window(ASet)->Form()->Tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) lines << tree->topLevelItem(i)->text(0);
    return lines;
}

// The name the set gives this test program's log file: it has no dot.
std::string OwnLogFileName()
{
    // Appending is enough for a name without a dot. With one, the set would first cut the name at
    // its last dot.
    return ExtractFileName(ProgramFilePath()) + ".log";
}

} // namespace

class TestLogDocumentsAll : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // QtTest calls init before each test and each data row, so every row starts with a folder
        // of its own and no log lines from the row before.
        FDir.emplace();
    }
    void cleanup()
    {
        FDir.reset();
    }

    void kindsGiveTheirDocumentsInTheirOrder_data()
    {
        QTest::addColumn<int>("types");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<int>("answer"); // of one LogW, no log service present
        QTest::newRow("none") << 0 << QList<int>{} << -1;
        // Without a service the log system document, which comes last, answers -1. The set ignores
        // that, so the 1 comes from a document before it.
        QTest::newRow("the program's set") << 14 << QList<int>{lWindow, lFile, lLogSystem} << 1;
        QTest::newRow("program document only") << 16 << QList<int>{lProgram} << -1;
        QTest::newRow("every kind") << 30 << QList<int>{lWindow, lFile, lLogSystem, lProgram} << 1;
        QTest::newRow("log system only") << 8 << QList<int>{lLogSystem} << -1;
        // Bits without a document are skipped and are no error: the set stays empty and answers -1
        // like any container without documents.
        QTest::newRow("bits that name no document") << (1 | 32 | 64 | 128) << QList<int>{} << -1;
    }
    void kindsGiveTheirDocumentsInTheirOrder()
    {
        QFETCH(int, types);
        QFETCH(QList<int>, kinds);
        QFETCH(int, answer);
        TLogSetPtr set(TLogDocumentsAll::Create(nullptr, static_cast<TLogTypes>(types),
                                                TTestLogSet::Dir(FDir->path() / "Logs"), 7, "ZM_Tasks"));
        QCOMPARE(set->LogType(), lDocuments);
        QCOMPARE(Kinds(*set), kinds);
        QCOMPARE(set->LogW(lgGeneral, ltInformation, u"text"), answer);
        QCOMPARE(set->Log(lgGeneral, ltInformation, "text"), answer >= 0);
    }

    void programSetHandsEveryMessageToItsThreeDocuments()
    {
        // Declared before the set, so the service is there when the log system document joins it
        // and is destroyed only after the set is released.
        TFakeLogService service;
        TLogSetPtr set(TLogDocumentsAll::Create(nullptr, kProgramSet, TTestLogSet::Dir(FDir->path() / "Logs"), 7,
                                                "ZM_Tasks"));
        QCOMPARE(Kinds(*set), (QList<int>{lWindow, lFile, lLogSystem}));
        QVERIFY(Window(*set)->Form()->isHidden());
        QVERIFY(WaitForLogService(*set)); // joined: its answer is known

        QCOMPARE(set->LogW(lgGeneral, ltError, u"Ошибка %d", {3}), 1);
        // The service may get the message after LogW has returned, so the test waits again before
        // it reads the recorded calls.
        QVERIFY(WaitForLogService(*set));

        // One message takes three shapes: the window shows the one-letter code E, the file writes
        // the label ERROR, and the service gets type and group as numbers with the bare text. In
        // all three the parameter 3 is already filled in.
        QCOMPARE(WindowLines(*set), QStringList{"07:09:123 [E] Gen: Ошибка 3"});
        const fs::path file = FDir->path() / "Logs" / OwnLogFileName();
        QCOMPARE(ReadBytes(file), FileLine(u" ERROR   Gen: Ошибка 3"));
        QCOMPARE(service.CallsOf("RegisterClient").size(), 1u);
        // The identifier and name given to Create arrive unchanged, and the single call shows that
        // sending a message does not register the client again.
        QVERIFY(service.CallsOf("RegisterClient")[0].Args == (std::vector<TVariant>{7, Wide(u"ZM_Tasks")}));
        QCOMPARE(service.CallsOf("ToLog").size(), 1u);
        QVERIFY(service.CallsOf("ToLog")[0].Args == (std::vector<TVariant>{int(ltError), int(lgGeneral), Wide(u"Ошибка 3")}));

        set->Show();
        QVERIFY(Window(*set)->Form()->isVisible());
    }

    void commandHandlerReachesEveryDocument()
    {
        TLogSetPtr set(TLogDocumentsAll::Create(nullptr, 30, TTestLogSet::Dir(FDir->path()), 0, "ZM_Tasks"));
        std::vector<std::u16string> commands;
        set->SetOnCommand([&](std::u16string_view AMsg) {
            commands.emplace_back(AMsg);
            return wbTrue;
        });
        for (std::size_t i = 0; i < set->DocumentCount(); ++i) {
            QVERIFY(set->DocumentAt(i)->OnCommand());
            QCOMPARE(set->DocumentAt(i)->OnCommand()(u"run"), wbTrue);
        }
        // Every handler call adds one command, so the four documents of 30 give four.
        QCOMPARE(commands.size(), set->DocumentCount());
    }

    void releaseEndsTheDocumentsAndTheWindow()
    {
        ComPtr<TLogDocumentsAll> set = TLogDocumentsAll::Create(nullptr, 30, TTestLogSet::Dir(FDir->path()), 0, "ZM_Tasks");
        // A QPointer turns null when its object is destroyed, which lets the test see the end of a
        // window it does not own.
        const QPointer<TFormLog> window = Window(*set)->Form();
        ComPtr<TLogDocument> file(set->DocumentAt(1)); // a reference of its own outlives the set
        // Without this check a window that never existed would pass the isNull test below.
        QVERIFY(window);
        set.reset();
        QVERIFY(window.isNull());
        QCOMPARE(file->LogW(lgGeneral, ltInformation, u"still here"), 1);
    }

    void fileFollowsTheProgramFileAndTheLogFolder_data()
    {
        QTest::addColumn<QString>("exePath");   // under the test's folder
        QTest::addColumn<QString>("logFolder"); // under the test's folder; empty: none given
        QTest::addColumn<QString>("file");      // where the line must be
        QTest::newRow("log folder given") << "bin/ZM_Tasks.exe" << "Logs" << "Logs/ZM_Tasks.log";
        QTest::newRow("no log folder") << "bin/ZM_Tasks.exe" << "" << "bin/ZM_Tasks.log";
        // Only the part after the last dot is dropped: a.b.exe becomes a.b and then a.b.log.
        QTest::newRow("two dots") << "bin/a.b.exe" << "Logs" << "Logs/a.b.log";
        QTest::newRow("no dot, as on Linux") << "bin/ZM_Tasks" << "Logs" << "Logs/ZM_Tasks.log";
        QTest::newRow("one dot") << "bin/x.y" << "" << "bin/x.log";
        // The dot is looked for in the file name alone. A search over the whole path would cut
        // this one at v1 and put the log outside its folder.
        QTest::newRow("dot in a folder only") << "v1.2/ZM_Tasks" << "" << "v1.2/ZM_Tasks.log";
        QTest::newRow("folder in Russian") << "bin/ZM_Tasks" << "Журнал/Логи" << "Журнал/Логи/ZM_Tasks.log";
    }
    void fileFollowsTheProgramFileAndTheLogFolder()
    {
        QFETCH(QString, exePath);
        QFETCH(QString, logFolder);
        QFETCH(QString, file);
        const fs::path root = FDir->path();
        // An empty folder is passed on as empty text, which makes the set fall back to the folder
        // of the program file.
        const fs::path logDir = logFolder.isEmpty() ? fs::path() : root / logFolder.toStdString();
        auto set = TTestLogSet::Create(LogTypeBit(lFile), logDir, root / exePath.toStdString());
        QCOMPARE(set->LogW(lgGeneral, ltInformation, u"строка"), 1);

        const fs::path expected = root / file.toStdString();
        QCOMPARE(ReadBytes(expected), FileLine(u" INFO    Gen: строка"));
        // The program file is only a name and is never created, so the log must be the one file in
        // its folder. A second log under another name would fail here.
        QCOMPARE(FileNames(expected.parent_path()), std::vector<std::string>{expected.filename().string()});
    }

    void failedLogSystemIsReportedToTheDocumentsBeforeIt_data()
    {
        QTest::addColumn<std::function<void()>>("failure");
        QTest::addColumn<QString>("reason");
        // The lambda is wrapped explicitly because the value's type must match the column's type
        // exactly.
        QTest::newRow("error with a message") << std::function<void()>([] {
            throw EOleSysError(REGDB_E_CLASSNOTREG, "Class not registered, ProgID: OML_LogSystem.Service_Work");
        }) << "Class not registered, ProgID: OML_LogSystem.Service_Work";
        // An int is no std::exception and carries no message, so it needs a catch of its own and
        // the fixed words as its reason.
        QTest::newRow("error without a message") << std::function<void()>([] { throw 42; }) << "unknown error";
    }
    void failedLogSystemIsReportedToTheDocumentsBeforeIt()
    {
        QFETCH(std::function<void()>, failure);
        QFETCH(QString, reason);
        // The name goes in as narrow text and must come out readable in the wide report. All four
        // kinds are asked for, so documents exist before and after the failing step.
        auto set = TTestLogSet::Create(30, FDir->path(), FDir->path() / "ZM_Tasks", failure, WideToAnsi(u"Задачи"));

        // The window and the file got the report; the program document came after it.
        QCOMPARE(Kinds(*set), (QList<int>{lWindow, lFile, lProgram}));
        // The report holds the identifier 7 that TTestLogSet::Create passes, the name and the
        // reason, each text in quotes.
        const std::u16string report = u"Ошибка присоединения к системе логирования ID=7 Name=\"Задачи\" \"" +
                                      reason.toStdU16String() + u"\" <TLogDocumentsAll.Create>";
        QCOMPARE(WindowLines(*set), QStringList{"07:09:123 [E] Gen: " + QString::fromStdU16String(report)});
        // The file gets the same report as an ordinary error message of the general group, so
        // window and file differ only in their prefix.
        QCOMPARE(ReadBytes(FDir->path() / "ZM_Tasks.log"), FileLine(u" ERROR   Gen: " + report));
    }

    void failedLogSystemWithNoDocumentBeforeItLeavesAnEmptySet()
    {
        auto set = TTestLogSet::Create(LogTypeBit(lLogSystem), FDir->path(), FDir->path() / "ZM_Tasks",
                                       [] { throw std::runtime_error("no"); });
        // The report has nobody to go to, and the failure still does not leave Create: the caller
        // gets a working but empty set.
        QCOMPARE(set->DocumentCount(), 0u);
        QCOMPARE(set->LogW(lgGeneral, ltInformation, u"text"), -1);
    }

    // The log system document itself never fails: a service that cannot be
    // started leaves it without a Work service, and nothing is reported.
    void logSystemWhoseServiceFailsIsKeptSilently()
    {
        // While this object lives, creating the service by its ProgID runs the throwing function.
        // It must therefore exist before the set is made.
        const TClassRegistration failing(GUID{}, kLogServiceWorkProgId,
                                         []() -> ComPtr<IUnknown> { throw std::runtime_error("cannot start"); });
        TLogSetPtr set(TLogDocumentsAll::Create(nullptr, kProgramSet, TTestLogSet::Dir(FDir->path()), 7, "ZM_Tasks"));
        QCOMPARE(Kinds(*set), (QList<int>{lWindow, lFile, lLogSystem}));
        QVERIFY(WindowLines(*set).isEmpty());
        // Asked directly, since in the set's own answer the window and the file would hide this
        // -1.
        QCOMPARE(set->DocumentAt(2)->LogW(lgGeneral, ltInformation, u"text"), -1);
    }

    void nodeWithoutLogFormChildGetsOneAndTheDesignedPlacement()
    {
        // The node is declared before the set and so outlives it; the set goes on using the
        // LogForm child when it saves.
        TXmlRoot node = TVelkXmlNode1::Create();
        TLogSetPtr set(TLogDocumentsAll::Create(node.get(), LogTypeBit(lWindow), {}, 0, "ZM_Tasks"));
        QCOMPARE(node->ChildCount(), 1u);
        const TVelkXmlNode1* child = node->FindChild(u"LogForm");
        QVERIFY(child);
        // The child is added empty. No placement is written until SaveConfig, so the window has
        // nothing to read and keeps its designed place.
        QCOMPARE(child->ChildCount(), 0u);
        QVERIFY(child->Text().empty());

        // An untouched form supplies the expected position and size, so the test need not change
        // when the design does.
        const TFormLog designed;
        const TFormLog* window = Window(*set)->Form();
        QCOMPARE(window->pos(), designed.pos());
        QCOMPARE(window->size(), designed.size());
        QVERIFY(window->isHidden());

        // The child is where the set keeps the placement from now on.
        QVERIFY(!set->SaveConfig());
        // SaveConfig answers false for the set itself, yet the window document has written its
        // placement. The result therefore does not tell whether the child was filled.
        QVERIFY(child->FindChild(u"Top"));
    }

    void logFormChildRestoresThePlacement()
    {
        TXmlRoot node = TVelkXmlNode1::Create();
        QVERIFY(Succeeded(node->SetXml(u"<Config><LogForm><Left>10</Left><Top>20</Top><Width>300</Width>"
                                       u"<Height>150</Height></LogForm></Config>")));
        TLogSetPtr set(TLogDocumentsAll::Create(node.get(), LogTypeBit(lWindow), {}, 0, "ZM_Tasks"));
        // The existing child is used and no second LogForm is added beside it.
        QCOMPARE(node->ChildCount(), 1u);
        const TFormLog* window = Window(*set)->Form();
        QCOMPARE(QRect(window->pos(), window->size()), QRect(10, 20, 300, 150));
    }

    // Last: it runs the application's event loop to its end.
    // The program ends when its main window closes, log window shown or not.
    void shownWindowDoesNotKeepTheProgramRunning()
    {
        TLogSetPtr set(TLogDocumentsAll::Create(nullptr, LogTypeBit(lWindow), {}, 0, "ZM_Tasks"));
        QWidget mainWindow;
        mainWindow.show();
        set->Show();
        // The zero timer fires only once the event loop runs, so the main window closes inside
        // exec. That close must end the loop although the log window is still shown.
        QTimer::singleShot(0, &mainWindow, &QWidget::close);
        QTimer hang; // ends a loop that the log window would keep running
        hang.setSingleShot(true);
        // If the loop is still running after 60000 ms, exec returns 1, and the comparison with 0
        // fails instead of the test hanging.
        connect(&hang, &QTimer::timeout, qApp, [] { qApp->exit(1); });
        hang.start(60000);
        QCOMPARE(qApp->exec(), 0);
    }

private:
    // Optional, so that init and cleanup can build and remove the folder around each test while
    // the test object itself lives on.
    std::optional<TLogSetTestDir> FDir;
};

// The class with Q_OBJECT stands in a source file, so the moc output has to be included after it
// for its meta-object code to be compiled.
QTEST_MAIN(TestLogDocumentsAll)
#include "LogDocumentsAllQTest.moc"
