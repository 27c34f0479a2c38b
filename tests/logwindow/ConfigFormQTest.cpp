// Window placement kept in an XML node: what is written in which state, what
// a node restores, and the refusals.
#include "logwindow/ConfigForm.h"

#include "xml/unXml.h"

#include <QtTest>

#include <memory>

namespace {

const QString kCaption = QStringLiteral("Сообщения программы");
// Several rows of restore_data spell these numbers out: "only Width" expects QRect(5, 6, 800, 77),
// where 5, 6 and 77 are the parts left alone. Change them here and those rows must change too.
const QRect kStart(5, 6, 111, 77);

// Keeps the order of the node, so comparing the list checks the order of writing and also that
// nothing extra was written.
QStringList ChildNames(const TVelkXmlNode1& ANode)
{
    QStringList names;
    for (std::size_t i = 0; i < ANode.ChildCount(); ++i)
        names << QStringView(ANode.Nodes().GetNode(static_cast<std::int64_t>(i))->Name()).toString();
    return names;
}

// A missing child gives a null QString, which QCOMPARE treats as equal to an empty one. To tell a
// missing child from an empty one, look at ChildNames.
QString ChildText(const TVelkXmlNode1& ANode, std::u16string_view AName)
{
    const TVelkXmlNode1* child = ANode.FindChild(AName);
    return child ? QStringView(child->Text()).toString() : QString();
}

// Ends the whole run on bad XML through qFatal, because QVERIFY returns without a value and so
// cannot be used in a function that returns a node.
TXmlRoot NodeFrom(const QString& AXml)
{
    TXmlRoot node = TVelkXmlNode1::Create();
    if (Failed(node->SetXml(AXml.toStdU16String()))) qFatal("bad XML in a test row");
    return node;
}

// A hidden window at kStart with a caption of its own.
std::unique_ptr<QWidget> Window(const QString& ACaption = QStringLiteral("start"))
{
    auto window = std::make_unique<QWidget>();
    window->move(kStart.topLeft());
    window->resize(kStart.size());
    window->setWindowTitle(ACaption);
    return window;
}

// Built from pos() and size(), the counterparts of the move() and resize() calls the tests make;
// geometry() would leave out a window frame.
QRect Placement(const QWidget& AWindow)
{
    return QRect(AWindow.pos(), AWindow.size());
}

} // namespace

// Each slot makes its own nodes and windows, so the tests share no state and can run in any order.
class TestConfigForm : public QObject {
    Q_OBJECT
private slots:
    void normalWindowRoundTrip()
    {
        auto saved = Window(kCaption);
        saved->move(10, 20);
        saved->resize(300, 200);
        TXmlRoot node = TVelkXmlNode1::Create();
        QVERIFY(SaveFormPlacement(node.get(), saved.get()));
        QCOMPARE(ChildNames(*node), (QStringList{"Left", "Top", "Width", "Height", "WindowState", "Caption"}));
        QCOMPARE(ChildText(*node, u"Left"), QStringLiteral("10"));
        QCOMPARE(ChildText(*node, u"Height"), QStringLiteral("200"));
        QCOMPARE(ChildText(*node, u"WindowState"), QStringLiteral("0"));
        QCOMPARE(ChildText(*node, u"Caption"), kCaption);

        // Starts from kStart and "start", so every value compared below can only have come from
        // the node.
        auto restored = Window();
        QVERIFY(RestoreFormPlacement(node.get(), restored.get()));
        QCOMPARE(Placement(*restored), QRect(10, 20, 300, 200));
        QCOMPARE(restored->windowState(), Qt::WindowNoState);
        QCOMPARE(restored->windowTitle(), kCaption);
    }

    void maximisedWindowKeepsTheLastSize()
    {
        auto window = Window(kCaption);
        // Two nodes for two cases: fresh has never seen a save, while earlier already holds the
        // placement of the normal window.
        TXmlRoot fresh = TVelkXmlNode1::Create();
        TXmlRoot earlier = TVelkXmlNode1::Create();
        QVERIFY(SaveFormPlacement(earlier.get(), window.get()));

        // The window is never shown, so the state is only a flag on it and its position and size
        // stay at kStart.
        window->setWindowState(Qt::WindowMaximized);
        QVERIFY(SaveFormPlacement(fresh.get(), window.get()));
        QCOMPARE(ChildNames(*fresh), (QStringList{"WindowState", "Caption"}));
        QCOMPARE(ChildText(*fresh, u"WindowState"), QStringLiteral("2"));
        // Saving over an older placement replaces the state, 0 becoming 2, and leaves the Width of
        // 111 in place. That a maximised window writes no size is shown by the child list of fresh
        // above.
        QVERIFY(SaveFormPlacement(earlier.get(), window.get()));
        QCOMPARE(ChildText(*earlier, u"Width"), QString::number(kStart.width()));
        QCOMPARE(ChildText(*earlier, u"WindowState"), QStringLiteral("2"));

        auto restored = Window();
        // Moved off kStart because fresh has no Left or Top: the restore must leave the window at
        // 50, 60 and still maximise it.
        restored->move(50, 60);
        QVERIFY(RestoreFormPlacement(fresh.get(), restored.get()));
        QVERIFY(restored->windowState().testFlag(Qt::WindowMaximized));
        QCOMPARE(Placement(*restored), QRect(QPoint(50, 60), kStart.size()));
        QCOMPARE(restored->windowTitle(), kCaption);
    }

    // Unlike the maximised state, the minimised one does write the size, here the 111 of kStart.
    void minimisedWindowWritesItsSize()
    {
        auto window = Window();
        window->setWindowState(Qt::WindowMinimized);
        TXmlRoot node = TVelkXmlNode1::Create();
        QVERIFY(SaveFormPlacement(node.get(), window.get()));
        QCOMPARE(ChildText(*node, u"WindowState"), QStringLiteral("1"));
        QCOMPARE(ChildText(*node, u"Width"), QString::number(kStart.width()));
    }

    // Each row gives the complete expected result, so whatever its XML leaves out must still have
    // the value set by Window().
    void restore_data()
    {
        QTest::addColumn<QString>("xml");
        QTest::addColumn<QRect>("placement");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("caption");
        const QString start = QStringLiteral("start");
        QTest::newRow("empty node changes nothing") << "<F/>" << kStart << int(Qt::WindowNoState) << start;
        QTest::newRow("only Width") << "<F><Width>800</Width></F>" << QRect(5, 6, 800, 77) << int(Qt::WindowNoState)
                                    << start;
        QTest::newRow("position only") << "<F><Left>-30</Left><Top>40</Top></F>" << QRect(-30, 40, 111, 77)
                                       << int(Qt::WindowNoState) << start;
        QTest::newRow("minimised") << "<F><WindowState>1</WindowState></F>" << kStart << int(Qt::WindowMinimized)
                                   << start;
        // The saves above write 0, 1 and 2; a 5 leaves the state as it was.
        QTest::newRow("unknown state ignored") << "<F><WindowState>5</WindowState></F>" << kStart
                                               << int(Qt::WindowNoState) << start;
        // One bad value does not stop the others: Width stays 111 while Height becomes 90.
        QTest::newRow("unreadable number ignored") << "<F><Width>wide</Width><Height>90</Height></F>"
                                                   << QRect(5, 6, 111, 90) << int(Qt::WindowNoState) << start;
        // A Caption that is present but empty clears the title, whereas an absent one keeps
        // "start".
        QTest::newRow("empty caption") << "<F><Caption></Caption></F>" << kStart << int(Qt::WindowNoState)
                                       << QString();
        // The two characters the code page lacks become one question mark each; the Cyrillic word
        // comes through unchanged.
        QTest::newRow("caption through the code page") << "<F><Caption>日本 Журнал</Caption></F>" << kStart
                                                       << int(Qt::WindowNoState) << QStringLiteral("?? Журнал");
        // Both values are the largest 32-bit integer, so their sum would overflow an int. Left and
        // Width are each held to QWIDGETSIZE_MAX, and Top and Height keep 6 and 77.
        QTest::newRow("far edge held to what a window can have")
            << "<F><Left>2147483647</Left><Width>2147483647</Width></F>"
            << QRect(QWIDGETSIZE_MAX, 6, QWIDGETSIZE_MAX, 77) << int(Qt::WindowNoState) << start;
    }
    void restore()
    {
        QFETCH(QString, xml);
        QFETCH(QRect, placement);
        QFETCH(int, state);
        QFETCH(QString, caption);
        TXmlRoot node = NodeFrom(xml);
        auto window = Window();
        // True for every row, even the empty node and the unreadable number: success does not mean
        // that anything was changed.
        QVERIFY(RestoreFormPlacement(node.get(), window.get()));
        QCOMPARE(Placement(*window), placement);
        QCOMPARE(int(window->windowState()), state);
        QCOMPARE(window->windowTitle(), caption);
    }

    void missingNodeOrWindow()
    {
        auto window = Window();
        TXmlRoot node = NodeFrom(QStringLiteral("<F><Width>800</Width></F>"));
        QVERIFY(!SaveFormPlacement(nullptr, window.get()));
        QVERIFY(!RestoreFormPlacement(nullptr, window.get()));
        QVERIFY(!SaveFormPlacement(node.get(), nullptr));
        QVERIFY(!RestoreFormPlacement(node.get(), nullptr));
        // The refused calls must also leave no trace: the Width of 800 is not applied and the node
        // gains no children.
        QCOMPARE(Placement(*window), kStart);
        QCOMPARE(ChildNames(*node), QStringList{"Width"});
    }

    void freedNodeFails()
    {
        TXmlRoot root = TVelkXmlNode1::Create();
        // Keeps the object itself alive after root lets go, so the calls below get a pointer that
        // is not null but has no usable node behind it.
        const ComPtr<TVelkXmlNode1> node(root.get());
        root.reset(); // freed; the reference keeps an empty shell
        auto window = Window();
        QVERIFY(!SaveFormPlacement(node.get(), window.get()));
        QVERIFY(!RestoreFormPlacement(node.get(), window.get()));
        QCOMPARE(Placement(*window), kStart);
    }

    void configFormBindsWindowAndNode()
    {
        TXmlRoot node = TVelkXmlNode1::Create();
        auto window = Window(kCaption);
        // Takes plain pointers and owns neither object. The window is deleted further down while
        // config is still bound to it, so config has to notice that by itself.
        TConfigForm config(node.get(), window.get());
        QVERIFY(config.Save());
        QCOMPARE(ChildText(*node, u"Left"), QString::number(kStart.x()));

        // Changes the position and title after the save, so that Restore has something to bring
        // back.
        window->move(70, 80);
        window->setWindowTitle(QStringLiteral("other"));
        QVERIFY(config.Restore());
        QCOMPARE(Placement(*window), kStart);
        QCOMPARE(window->windowTitle(), kCaption);

        // A window that is gone is no window: nothing to save or restore.
        window.reset();
        QVERIFY(!config.Restore());
        QVERIFY(!config.Save());
    }
};

// Supplies main with the application object, which must exist before any QWidget is created.
QTEST_MAIN(TestConfigForm)
#include "ConfigFormQTest.moc"
