/*
 * Exercises TMessageBox in both of its modes: recording, where Ask and Tell put nothing on the
 * screen and only note their text, and showing, where a real modal box waits for its button. The
 * mode is static state shared by the tests, so cleanup switches recording off after each of them.
 */
#include "app/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QtTest>

class MessageBoxQTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { TMessageBox::RecordOnly(false); }

    void RecordedBoxesTakeQueuedAnswersThenTheirDefault()
    {
        TMessageBox::RecordOnly(true);
        // One queued answer serves one Ask: the first call takes Retry, the second finds the queue
        // empty and falls back to Cancel.
        TMessageBox::SetNextAnswers({QMessageBox::Retry});
        const auto ask = [] {
            return TMessageBox::Ask(nullptr, QMessageBox::Warning, "t", "first", QMessageBox::Retry | QMessageBox::Cancel,
                                    QMessageBox::Cancel, QMessageBox::Cancel);
        };
        QCOMPARE(ask(), QMessageBox::Retry);
        QCOMPARE(ask(), QMessageBox::Cancel);
        TMessageBox::Tell(nullptr, QMessageBox::Information, "t", "told");
        QCOMPARE(TMessageBox::Recorded(), (QStringList{"first", "first", "told"}));
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }

    void ShownBoxAnswersTheButtonPressedAndEscapeWhenClosed()
    {
        for (const bool close : {false, true}) {
            // Set before Ask, which blocks until the box is answered: the timer fires inside the
            // box's own event loop, when the box is the active modal widget.
            QTimer::singleShot(0, [close] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                QCOMPARE(box->text(), QString("shown"));
                if (close) box->reject();
                else box->button(QMessageBox::Retry)->click();
            });
            const auto answer = TMessageBox::Ask(nullptr, QMessageBox::Critical, "t", "shown",
                                                 QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Retry,
                                                 QMessageBox::Cancel);
            QCOMPARE(answer, close ? QMessageBox::Cancel : QMessageBox::Retry);
        }
        // The three texts recorded by the test before must be gone by now too.
        QVERIFY(TMessageBox::Recorded().isEmpty());
    }
};

QTEST_MAIN(MessageBoxQTest)
#include "MessageBoxQTest.moc"
