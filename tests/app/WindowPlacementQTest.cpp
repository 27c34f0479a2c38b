// The main window's size and place kept in the program's settings between
// runs: what one window saves, the next one takes, with its own caption; a
// maximised window comes back maximised, with the normal size and place it
// had before, a minimised one normal; a place no screen shows, a damaged
// setting or none at all leave the window as it is.
#include "app/AppSettings.h"
#include "app/NormalPlacement.h"
#include "app/WindowPlacement.h"

#include "TempDir.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<QWidget> Window(const QString& ACaption, const QRect& AGeometry)
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(ACaption);
    window->move(AGeometry.topLeft());
    window->resize(AGeometry.size());
    return window;
}

QRect Placed(const QWidget& AWindow)
{
    return {AWindow.pos(), AWindow.size()};
}

} // namespace

class WindowPlacementQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> FDir;
    const QRect FDesigned{30, 40, 310, 280};

    static void Store(const QString& AText)
    {
        QSettings(kSettingsOrganization, kSettingsApplication).setValue(kPlacementKey, AText);
    }

private slots:
    void init()
    {
        FDir = std::make_unique<TempDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(FDir->str()));
    }
    void cleanup() { FDir.reset(); }

    void savedPlacementComesBackInTheNextWindow()
    {
        const auto first = Window(QStringLiteral("Управление заданиями"), QRect(10, 20, 300, 200));
        SaveWindowPlacement(*first);
        const auto next = Window(QStringLiteral("Следующее"), FDesigned);
        RestoreWindowPlacement(*next);
        QCOMPARE(Placed(*next), QRect(10, 20, 300, 200));
        QCOMPARE(next->windowTitle(), QStringLiteral("Следующее"));
        QCOMPARE(next->windowState(), Qt::WindowNoState);
    }

    void windowStateComesBackExceptMinimised_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("restored");
        QTest::newRow("maximised") << int(Qt::WindowMaximized) << int(Qt::WindowMaximized);
        QTest::newRow("minimised comes back normal") << int(Qt::WindowMinimized) << int(Qt::WindowNoState);
    }
    void windowStateComesBackExceptMinimised()
    {
        QFETCH(int, stored);
        QFETCH(int, restored);
        const auto first = Window(QStringLiteral("a"), QRect(10, 20, 300, 200));
        first->setWindowState(Qt::WindowStates(stored));
        SaveWindowPlacement(*first);
        const auto next = Window(QStringLiteral("b"), FDesigned);
        RestoreWindowPlacement(*next);
        QCOMPARE(int(next->windowState()), restored);
    }

    // A window closed maximised keeps the normal size and place it had
    // before it was maximised, in this run or an earlier one, so that
    // un-maximised after the next start it comes back to them.
    void maximisedWindowKeepsItsNormalPlacement_data()
    {
        QTest::addColumn<QString>("history");
        QTest::addColumn<QRect>("normal");
        QTest::newRow("maximised in this run") << "this run" << QRect(10, 20, 300, 200);
        // The window manager moves and resizes it before it says "maximised".
        QTest::newRow("maximised by the window manager") << "manager" << QRect(10, 20, 300, 200);
        QTest::newRow("maximised since an earlier run") << "earlier run" << QRect(50, 60, 320, 240);
    }
    void maximisedWindowKeepsItsNormalPlacement()
    {
        QFETCH(QString, history);
        QFETCH(QRect, normal);
        const int earlierState = history == u"earlier run" ? 2 : 0;
        Store(QStringLiteral("<Placement><Left>50</Left><Top>60</Top><Width>320</Width><Height>240</Height>"
                             "<WindowState>%1</WindowState></Placement>")
                  .arg(earlierState));
        const auto window = Window(QStringLiteral("a"), FDesigned);
        RestoreWindowPlacement(*window);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        if (history != u"earlier run") {
            window->move(normal.topLeft());
            window->resize(normal.size());
            QTRY_COMPARE(Placed(*window), normal);
            if (history == u"manager") {
                QTest::qWait(TNormalPlacement::kSettleMs + 100); // as a user's hand does
                window->windowHandle()->setWindowStates(Qt::WindowMaximized); // as the window system says it
            } else {
                window->setWindowState(Qt::WindowMaximized); // at once, by the program
            }
        }
        QTRY_VERIFY(window->isMaximized());
        SaveWindowPlacement(*window);

        const auto next = Window(QStringLiteral("b"), FDesigned);
        RestoreWindowPlacement(*next);
        QCOMPARE(next->windowState(), Qt::WindowMaximized);
        QCOMPARE(Placed(*next), normal);
    }

    void storedTextsThatLeaveTheWindowAsItIs_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QRect>("placed");
        QTest::newRow("nothing stored") << QString() << FDesigned;
        QTest::newRow("not XML") << "left=10" << FDesigned;
        QTest::newRow("numbers that are not") << "<Placement><Left>x</Left><Width>wide</Width></Placement>" << FDesigned;
        QTest::newRow("unknown window state")
            << "<Placement><WindowState>7</WindowState><Width>320</Width></Placement>" << QRect(30, 40, 320, 280);
        // The size is taken, the place no screen shows is not.
        QTest::newRow("off every screen")
            << "<Placement><Left>50000</Left><Top>-9000</Top><Width>320</Width><Height>290</Height></Placement>"
            << QRect(30, 40, 320, 290);
    }
    void storedTextsThatLeaveTheWindowAsItIs()
    {
        QFETCH(QString, stored);
        QFETCH(QRect, placed);
        if (!stored.isNull()) Store(stored);
        const auto window = Window(QStringLiteral("c"), FDesigned);
        RestoreWindowPlacement(*window);
        QCOMPARE(Placed(*window), placed);
        QCOMPARE(window->windowState(), Qt::WindowNoState);
        QCOMPARE(window->windowTitle(), QStringLiteral("c"));
    }
};

QTEST_MAIN(WindowPlacementQTest)
#include "WindowPlacementQTest.moc"
