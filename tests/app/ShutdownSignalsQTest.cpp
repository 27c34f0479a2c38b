// Shutdown signals close the main window the normal way, answering an open
// task editor with Cancel first.
#include "app/MessageBox.h"
#include "app/ShutdownSignals.h"
#include "app/fmTask.h"
#include "app/unMain.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "MainWindowSupport.h"
#include "TaskEditorAnswer.h"
#include "TestWorkspace.h"

#include <QLineEdit>
#include <QToolButton>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <memory>

namespace {

// The type the language lets a signal handler write. It is never reset, so the counts below hold
// because a single test installs OwnHandler.
volatile std::sig_atomic_t gOwnHandlerCalls = 0;
extern "C" void OwnHandler(int) { gOwnHandlerCalls = gOwnHandlerCalls + 1; }

} // namespace

class ShutdownSignalsQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;

    // Needs the workspace made by init. Gives null when the window is not exposed in time, so
    // callers check it before use.
    std::unique_ptr<TfmMain> NewWindow() { return ShowMainWindow(FDir->path()); }

private slots:
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }
    void init()
    {
        FDir = std::make_unique<TTestWorkspace>(46370.5);
        // A relative path: it lands in the test's own folder only because the workspace is set up
        // first.
        std::filesystem::create_directory("DataBase");
    }
    void cleanup()
    {
        TMessageBox::SetNobodyToAsk(false); // set by every shutdown request
        FDir.reset();
    }

    void signalClosesTheWindow_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void signalClosesTheWindow()
    {
        QFETCH(int, signal);
        TShutdownSignals shutdownSignals;
        QSignalSpy requests(&shutdownSignals, &TShutdownSignals::ShutdownRequested);
        const auto window = NewWindow();
        QVERIFY(window);
        // The window must be tied to the signals before one is raised, or the request would find
        // nothing to close.
        shutdownSignals.CloseOnRequest(window.get());
        // raise returns once the handler has run, but the window may close later, from the event
        // loop, so the next check keeps events going while it waits.
        std::raise(signal);
        QTRY_VERIFY(!window->isVisible());
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().first().toInt(), signal);
    }

    void openEditorIsCancelledFirst()
    {
        TShutdownSignals shutdownSignals;
        const auto window = NewWindow();
        QVERIFY(window);
        shutdownSignals.CloseOnRequest(window.get());
        // Prepared before the click that opens the editor. The signal then arrives while the
        // editor is open with a title typed in, so a confirmed editor would leave a task behind.
        const TAnswered answered = AnswerTaskEditor([](TFormTask& AForm) {
            AForm.EditTitle->setText(QStringLiteral("typed, never confirmed"));
            std::raise(SIGINT);
        });
        QTest::mouseClick(window->sbNew, Qt::LeftButton);
        // Without this check the two after it would also pass if no editor had ever opened.
        QVERIFY(*answered);
        QCOMPARE(window->Program()->TaskCount(), 0);
        QVERIFY(!window->findChild<TFormTask*>());
        QTRY_VERIFY(!window->isVisible());
    }

    void previousHandlersComeBack()
    {
        struct sigaction own {};
        own.sa_handler = OwnHandler;
        sigemptyset(&own.sa_mask);
        struct sigaction saved[3];
        const int handled[3] = {SIGTERM, SIGINT, SIGHUP};
        // Handlers of the test's own go in first, so that there is something recognisable to bring
        // back; the ones found here are kept in saved for the end.
        for (int i = 0; i < 3; ++i) QCOMPARE(sigaction(handled[i], &own, &saved[i]), 0);
        {
            TShutdownSignals shutdownSignals;
            std::raise(SIGTERM);
            QCOMPARE(int(gOwnHandlerCalls), 0);
        }
        // One call for each of the three signals makes 3; had the SIGTERM raised inside the block
        // reached OwnHandler as well, the count would be 4.
        for (int signal : handled) std::raise(signal);
        QCOMPARE(int(gOwnHandlerCalls), 3);
        for (int i = 0; i < 3; ++i) sigaction(handled[i], &saved[i], nullptr);
    }

    void secondInstanceRefused()
    {
        // The first must still be alive when the second is built. For the same reason each test
        // keeps its object local, gone before the next test makes one.
        TShutdownSignals first;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, TShutdownSignals second);
    }
};

QTEST_MAIN(ShutdownSignalsQTest)
#include "ShutdownSignalsQTest.moc"
