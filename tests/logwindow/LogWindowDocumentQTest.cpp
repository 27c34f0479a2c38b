// The window document: messages and entries reach its window, the window's
// placement comes from and goes to the node, and the window goes with the
// document, or with the application object when that ends first.
#include "logwindow/LogWindowDocument.h"

#include "xml/unXml.h"

#include "LogWindowTestSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {


QString TopText(const TLogForm& ADocument, int AIndex = 0)
{
    const QTreeWidgetItem* item = ADocument.Form()->Tree()->topLevelItem(AIndex);
    return item ? item->text(0) : QString();
}

} // namespace

class TestLogForm : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { FMoment.emplace(); }
    void cleanupTestCase() { FMoment.reset(); }

    void windowDocument()
    {
        ComPtr<TLogForm> document = TLogForm::Create();
        QCOMPARE(document->LogType(), lWindow);
        QVERIFY(document->Text().empty());
        QVERIFY(document->Form());
        QVERIFY(document->Form()->isHidden());

        document->Show();
        QVERIFY(document->Form()->isVisible());
        QCOMPARE(document->Close(), -1);
        QVERIFY(document->Form()->isHidden());
        QCOMPARE(document->Open(), -1);
    }

    void messagesReachTheWindow()
    {
        ComPtr<TLogForm> document = TLogForm::Create();
        QCOMPARE(document->LogW(lgGeneral, ltError, u"Ошибка %d", {3}), 1);
        QCOMPARE(TopText(*document), kLineTime + "[E] Gen: Ошибка 3");

        // A narrow message goes to the document's event, not to the window.
        QVERIFY(!document->Log(lgGeneral, ltError, "plain"));
        std::vector<std::string> events;
        document->OnAddToLog = [&](TLogGroupMessage, TLogTypeMessage, std::string_view AStrMsg, const TParams&) {
            events.emplace_back(AStrMsg);
            return true;
        };
        QVERIFY(document->Log(lgGeneral, ltError, "plain"));
        QCOMPARE(events, std::vector<std::string>{"plain"});
        QCOMPARE(document->Form()->Tree()->topLevelItemCount(), 1);
    }

    void commandHandlerStaysWithTheDocument()
    {
        ComPtr<TLogForm> document = TLogForm::Create();
        document->SetOnCommand([](std::u16string_view) -> WordBool { return wbTrue; });
        QVERIFY(document->OnCommand());
        QVERIFY(!document->Form()->GetOnCommand());
        QVERIFY(document->Form()->Memo()->isHidden());
    }

    void addNodeNumbersItsOwnEntries()
    {
        ComPtr<TLogForm> document = TLogForm::Create();
        TLogNode* first = document->AddNode(ltError, u"Запуск", 0, 5);
        QVERIFY(first);
        QCOMPARE(first->Id(), 1);
        QCOMPARE(first->ParentId(), 0);
        QVERIFY(first->Text() == u"Запуск"); // no date in front
        QCOMPARE(first->Document(), document.get());

        TLogNode* second = document->AddNode(ltInformation, u"Шаг", 1, 9);
        QCOMPARE(second->Id(), 2);
        QCOMPARE(document->NodeCount(), 2u);
        QCOMPARE(document->FindNode(2), second);

        TFormLog& window = *document->Form();
        QCOMPARE(TopLevelTexts(*window.Tree()), QStringList{kLineTime + "Запуск"});
        QTreeWidgetItem* line = window.Tree()->topLevelItem(0);
        QCOMPARE(IconPixel(line->icon(0), 8, 8), QColor(255, 0, 0));
        QCOMPARE(ChildTexts(*line), QStringList{kLineTime + "Шаг"});
        QCOMPARE(window.Lines()[0].LineId, 1);
        QCOMPARE(window.Lines()[1].LineId, 2);
    }

    void placementFromTheNode()
    {
        TXmlRoot node = TVelkXmlNode1::Create();
        XmlCheck(node->SetXml(u"<LogForm><Left>10</Left><Top>20</Top><Width>300</Width><Height>200</Height>"
                              u"<Caption>Журнал</Caption></LogForm>"));
        ComPtr<TLogForm> document = TLogForm::Create(node.get());
        QVERIFY(!document->LoadConfig()); // the document's own answer: no Config
        QCOMPARE(document->Form()->geometry(), QRect(10, 20, 300, 200));
        QCOMPARE(document->Form()->windowTitle(), QStringLiteral("Журнал"));

        document->Form()->move(30, 40);
        QVERIFY(!document->SaveConfig());
        QCOMPARE(node->FindChild(u"Left")->Text(), u"30");

        ComPtr<TLogForm> unbound = TLogForm::Create();
        const QRect designed = unbound->Form()->geometry();
        QVERIFY(!unbound->LoadConfig());
        QVERIFY(!unbound->SaveConfig());
        QCOMPARE(unbound->Form()->geometry(), designed);
    }

    void releaseDestroysTheWindow()
    {
        ComPtr<TLogForm> document = TLogForm::Create(nullptr);
        QPointer<TFormLog> window = document->Form();
        document->Show();
        document.reset();
        QVERIFY(window.isNull());

        // Within a log set the window goes with the set.
        ComPtr<TLogDocuments> all = TLogDocuments::Create();
        ComPtr<TLogForm> member = TLogForm::Create(nullptr);
        QPointer<TFormLog> memberWindow = member->Form();
        QCOMPARE(all->AddDocument(std::move(member)), 0);
        QCOMPARE(all->LogW(lgGeneral, ltInformation, u"text"), 1);
        all.reset();
        QVERIFY(memberWindow.isNull());
    }

    // One worker logs through the document while the shown window paints
    // (or is busy and takes everything at the end): every line reaches the
    // window, newest on top; past the cap the newest stay, without a gap.
    void workerLinesReachTheShownWindow_data()
    {
        QTest::addColumn<int>("messages");
        QTest::addColumn<bool>("painting");
        QTest::newRow("30000, painting meanwhile") << 30000 << true;
        QTest::newRow("30000, busy meanwhile") << 30000 << false;
        QTest::newRow("5000, every line kept") << 5000 << true;
    }
    void workerLinesReachTheShownWindow()
    {
        QFETCH(int, messages);
        QFETCH(bool, painting);
        ComPtr<TLogForm> document = TLogForm::Create();
        document->Show();
        QVERIFY(QTest::qWaitForWindowExposed(document->Form()));
        std::atomic<bool> done{false};
        std::atomic<int> refused{0};
        std::thread worker([&] {
            for (int i = 0; i < messages; ++i)
                if (document->LogW(lgGeneral, ltInformation, u"строка %d", {i}) != 1) ++refused;
            AddedOffThread = document->AddNode(ltError, u"узел", 0, 0) != nullptr;
            done = true;
        });
        while (painting && !done) {
            document->Form()->repaint();
            QCoreApplication::processEvents();
        }
        worker.join();
        QCOMPARE(refused.load(), 0);
        QVERIFY(AddedOffThread);

        const QStringList lines = TopLevelTexts(*document->Form()->Tree());
        QVERIFY(!lines.isEmpty() && lines.size() <= int(TFormLog::MaxLines) + 1);
        if (messages < int(TFormLog::MaxLines)) QCOMPARE(lines.size(), messages + 1);
        QCOMPARE(lines[0], kLineTime + "узел");
        for (int row = 1; row < lines.size(); ++row)
            QCOMPARE(lines[row], kLineTime + "[I] Gen: строка " + QString::number(messages - row));
        QCOMPARE(document->Form()->Lines().size(), std::size_t(lines.size()));
    }

    // The window going on its own thread while a worker logs: the worker's
    // lines are refused from then on, and nothing else happens.
    void windowGoingUnderAWorker()
    {
        ComPtr<TLogForm> document = TLogForm::Create();
        document->Show();
        std::atomic<bool> going{false};
        std::atomic<int> refused{0};
        std::atomic<int> refusedEarly{0};
        std::thread worker([&] {
            for (int i = 0; i < 20000; ++i) {
                if (document->LogW(lgGeneral, ltInformation, u"строка") == 1) continue;
                ++refused;
                if (!going) ++refusedEarly;
            }
        });
        QCoreApplication::processEvents();
        going = true;
        delete document->Form();
        worker.join();
        QCOMPARE(refusedEarly.load(), 0); // refused only once the window was going
        QVERIFY(!document->Form());
        QCOMPARE(document->LogW(lgGeneral, ltInformation, u"late"), -1);
    }

private:
    std::optional<TPinnedMoment> FMoment;
    bool AddedOffThread = false;
};

namespace {

int Fail(const char* AWhat)
{
    std::fprintf(stderr, "FAIL!  : the application object ending first: %s\n", AWhat);
    return 1;
}

} // namespace

// After the test class: a document whose window is still there when the
// application object ends. The window must go with the application object
// and the document's later release must be safe.
int main(int argc, char** argv)
{
    int failures = 0;
    ComPtr<TLogForm> survivor;
    QPointer<TFormLog> window;
    {
        QApplication application(argc, argv);
        TestLogForm test;
        failures = QTest::qExec(&test, argc, argv);
        survivor = TLogForm::Create(nullptr);
        survivor->Show();
        survivor->LogW(lgGeneral, ltInformation, u"still here");
        window = survivor->Form();
        if (window.isNull()) failures += Fail("no window to begin with");
    }
    if (!window.isNull() || survivor->Form()) failures += Fail("the window outlived the application object");
    if (survivor->LogW(lgGeneral, ltInformation, u"late") != -1) failures += Fail("a window-less document took a line");
    if (!survivor->AddNode(ltNone, u"late", 0, 0)) failures += Fail("a window-less document made no entry");
    survivor->Close();
    survivor->Show();
    survivor.reset();
    // Without an application object the document has no window at all.
    ComPtr<TLogForm> windowless = TLogForm::Create(nullptr);
    if (windowless->Form() || windowless->LogW(lgGeneral, ltInformation, u"none") != -1)
        failures += Fail("a document made a window without an application object");
    windowless.reset();
    return failures;
}

#include "LogWindowDocumentQTest.moc"
