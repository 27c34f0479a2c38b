// A label that acts as a link: a left click on it, Enter or Space while it
// has the focus activate it; other buttons, a release outside it and keys
// with modifiers do not.
#include "app/LinkLabel.h"

#include <QSignalSpy>
#include <QtTest>

#include <functional>

using TLinkAction = std::function<void(TLinkLabel&)>;
Q_DECLARE_METATYPE(TLinkAction)

class LinkLabelQTest : public QObject {
    Q_OBJECT
private slots:
    void activation_data()
    {
        QTest::addColumn<TLinkAction>("action");
        QTest::addColumn<int>("activated");
        const auto key = [](Qt::Key AKey, Qt::KeyboardModifiers AModifiers = {}) {
            return TLinkAction([=](TLinkLabel& ALink) { QTest::keyClick(ALink.windowHandle(), AKey, AModifiers); });
        };
        QTest::newRow("left click") << TLinkAction([](TLinkLabel& ALink) {
            QTest::mouseClick(&ALink, Qt::LeftButton, {}, QPoint(2, 2));
        }) << 1;
        QTest::newRow("right click") << TLinkAction([](TLinkLabel& ALink) {
            QTest::mouseClick(&ALink, Qt::RightButton, {}, QPoint(2, 2));
        }) << 0;
        QTest::newRow("released outside") << TLinkAction([](TLinkLabel& ALink) {
            QTest::mousePress(&ALink, Qt::LeftButton, {}, QPoint(2, 2));
            QTest::mouseRelease(&ALink, Qt::LeftButton, {}, QPoint(ALink.width() + 5, 2));
        }) << 0;
        QTest::newRow("Enter") << key(Qt::Key_Return) << 1;
        QTest::newRow("keypad Enter") << key(Qt::Key_Enter, Qt::KeypadModifier) << 1;
        QTest::newRow("Space") << key(Qt::Key_Space) << 1;
        QTest::newRow("Ctrl+Enter") << key(Qt::Key_Return, Qt::ControlModifier) << 0;
        QTest::newRow("a letter") << key(Qt::Key_A) << 0;
    }
    void activation()
    {
        QFETCH(TLinkAction, action);
        QFETCH(int, activated);
        TLinkLabel link;
        link.setText(QStringLiteral("https://zm.example/"));
        link.show();
        QVERIFY(QTest::qWaitForWindowActive(&link));
        link.setFocus();
        QVERIFY(link.hasFocus());
        QSignalSpy spy(&link, &TLinkLabel::Activated);
        action(link);
        QCOMPARE(spy.count(), activated);
    }

    // An address is shown as it stands, never as markup: the tags take their
    // room on the screen.
    void textIsShownAsItStands()
    {
        TLinkLabel link;
        const QString text = QStringLiteral("<b>https://zm.example/</b><img src=\"file:///etc/passwd\">");
        link.setText(text);
        link.adjustSize();
        QVERIFY(link.width() >= link.fontMetrics().horizontalAdvance(text));
    }
};

QTEST_MAIN(LinkLabelQTest)
#include "LinkLabelQTest.moc"
