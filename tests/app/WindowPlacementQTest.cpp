// The main window's size and place kept in the program's settings between
// runs: what one window saves, the next one takes, with its own caption; a
// maximised window comes back maximised, a minimised one normal; a place no
// screen shows, a damaged setting or none at all leave the window as it is.
#include "app/AppSettings.h"
#include "app/WindowPlacement.h"

#include "TempDir.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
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
