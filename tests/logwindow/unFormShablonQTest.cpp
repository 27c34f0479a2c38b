// The template form: its designed frame, the five type squares drawn pixel
// for pixel, and the resize hook.
#include "logwindow/unFormShablon.h"

#include "LogWindowTestSupport.h"

#include <QtTest>

namespace {

// Replaces the protected virtual FormResize with a counter, so a test can see the hook run without
// needing any other effect of it.
class TCountingForm : public TfmShablon {
public:
    int Resizes = 0;

protected:
    void FormResize() override { ++Resizes; }
};

} // namespace

class TestFormShablon : public QObject {
    Q_OBJECT
private slots:
    void designedFrame()
    {
        TfmShablon form;
        QVERIFY(form.isWindow());
        QVERIFY(form.isHidden());
        QCOMPARE(form.objectName(), QStringLiteral("fmShablon"));
        QCOMPARE(form.windowTitle(), QStringLiteral("fmShablon"));
        QCOMPARE(form.pos(), QPoint(213, 106));
        QCOMPARE(form.size(), QSize(495, 304));
        QCOMPARE(form.font().pixelSize(), 11);
        QCOMPARE(form.RunImages().size(), 5);
    }

    void runImages_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 grey") << 0 << QColor(198, 198, 198);
        QTest::newRow("1 blue") << 1 << QColor(0, 0, 255);
        QTest::newRow("2 green") << 2 << QColor(0, 255, 0);
        QTest::newRow("3 magenta") << 3 << QColor(255, 0, 255);
        QTest::newRow("4 red") << 4 << QColor(255, 0, 0);
    }
    void runImages()
    {
        QFETCH(int, index);
        QFETCH(QColor, colour);
        TfmShablon form;
        const QImage image = IconImage(form.RunImages().at(index));
        // The size is checked before the pixels: the loops below read 16 by 16 pixels, and an
        // image of another size should end the test here with a clear message.
        QCOMPARE(image.size(), QSize(16, 16));
        // The filled square covers pixels 4 to 11 in both directions, the rest is white.
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // Both ends count, so the square is 8 pixels wide: x = 4 and x = 11 expect the
                // row's colour, x = 3 and x = 12 expect white.
                const bool inSquare = x >= 4 && x <= 11 && y >= 4 && y <= 11;
                const QColor expected = inSquare ? colour : QColor(Qt::white);
                if (image.pixelColor(x, y) != expected)
                    QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(x).arg(y).arg(image.pixelColor(x, y).name())));
            }
    }

    void resizeRunsTheHook()
    {
        TCountingForm form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Showing the form may already have run the hook, so the test compares with the count at
        // this point and not with zero.
        const int before = form.Resizes;
        form.resize(300, 200);
        // The resize event can arrive after resize() has returned, so the check is retried while
        // the event loop runs.
        QTRY_VERIFY(form.Resizes > before);
    }
};

QTEST_MAIN(TestFormShablon)
#include "unFormShablonQTest.moc"
