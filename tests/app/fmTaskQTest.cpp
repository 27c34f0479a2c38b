// The task editor: its controls as designed, preparing it, copying its values
// into a task, and the answers it closes with.
#include "app/DateTimePicker.h"
#include "app/MessageBox.h"
#include "app/ModalResult.h"
#include "app/fmTask.h"
#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "AccessibleTree.h"
#include "TaskEditorAnswer.h"
#include "TaskMaker.h"
#include "TestWorkspace.h"

#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Drives the task editor the way a user does and checks its layout, its keyboard handling, its
// names for a screen reader, and the copying of values from a task into the form and back. Each
// test gets a new workspace whose clock stands at kClock, and the expected texts rest on the code
// page set once in initTestCase. A slot ending in _data fills a table, and the slot of the same
// name runs once for each row. Where the editor is opened with exec(), which blocks until it
// closes, AnswerTaskEditor is called first with a callback that acts on the open editor; the test
// then checks the result and, through the answered flag, that the callback did its work.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0)
{
    // Time parts left out are zero, so At(2005, 6, 4) is midnight at the start of that day.
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, 0});
}

// The workspace's clock, and so the start a new task is given; its end is an hour later, 08:21:11.
const TDateTime kClock = At(2026, 12, 14, 7, 21, 11);


// The three texts in one string, so a single comparison covers them: an empty form gives two bars
// and nothing else.
QString Texts(const TFormTask& AForm)
{
    return AForm.EditName->text() + u'|' + AForm.EditTitle->text() + u'|' + AForm.EditComent->text();
}

// How far the labels' width moved the edit boxes right of their designed 48.
int LabelShift(const TFormTask& AForm)
{
    // With the name box at x = 60 the shift is 12; the tests then expect the pickers and buttons
    // 12 further right too, and a window 258 wide instead of 246.
    return AForm.EditName->x() - 48;
}

// A text of ALength characters of the code page.
std::u16string LongText(std::size_t ALength)
{
    const std::u16string piece = u"Задача 42, ";
    std::u16string text;
    text.reserve(ALength);
    while (text.size() < ALength) text += piece;
    // The piece has 11 characters, so 32768 takes 2979 of them, 32769 characters, and one is cut
    // off. Each character is a single UTF-16 unit, so the cut cannot split one.
    text.resize(ALength);
    return text;
}

} // namespace

using TFormAction = std::function<void(TFormTask&)>;
// Lets a test table hold such a function in a column. It has to stand outside the unnamed
// namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(TFormAction)

class FormTaskQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;

private slots:
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }
    void init()
    {
        FDir = std::make_unique<TTestWorkspace>(kClock);
    }
    void cleanup()
    {
        // Recording outlasts the test that switched it on, and a failed check leaves a test early,
        // so it is switched off here and not at the end of those tests.
        TMessageBox::RecordOnly(false);
        FDir.reset();
    }

    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        // Labels: position only. The other controls keep their designed places
        // moved right by as much as the labels need (LabelShift).
        QTest::addColumn<QRect>("geometry");
        // A size of -1 means the size is not compared, since a label's width depends on the font.
        QTest::newRow("lbName") << "lbName" << "QLabel" << "Имя" << QRect(8, 8, -1, -1);
        QTest::newRow("lbTitle") << "lbTitle" << "QLabel" << "Заголовок" << QRect(8, 32, -1, -1);
        QTest::newRow("lbComent") << "lbComent" << "QLabel" << "Коментарий" << QRect(8, 56, -1, -1);
        QTest::newRow("lbDTStart") << "lbDTStart" << "QLabel" << "Начало" << QRect(8, 80, -1, -1);
        QTest::newRow("lbDTEnd") << "lbDTEnd" << "QLabel" << "Окончание" << QRect(8, 104, -1, -1);
        QTest::newRow("EditName") << "EditName" << "QLineEdit" << "" << QRect(48, 0, 193, 21);
        QTest::newRow("EditTitle") << "EditTitle" << "QLineEdit" << "" << QRect(48, 24, 193, 21);
        QTest::newRow("EditComent") << "EditComent" << "QLineEdit" << "" << QRect(48, 48, 193, 21);
        QTest::newRow("DateTimePickerStart") << "DateTimePickerStart" << "QDateEdit" << "" << QRect(48, 72, 193, 21);
        QTest::newRow("DateTimePickerEnd") << "DateTimePickerEnd" << "QDateEdit" << "" << QRect(48, 96, 193, 21);
        QTest::newRow("btOk") << "btOk" << "QPushButton" << "Ok" << QRect(48, 120, 75, 25);
        QTest::newRow("btCancel") << "btCancel" << "QPushButton" << "Отмена" << QRect(144, 120, 75, 25);
    }
    void controlsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        TFormTask form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* control = form.findChild<QWidget*>(name);
        QVERIFY(control);
        // inherits accepts derived classes, so the pickers pass as QDateEdit though they are a
        // class of their own.
        QVERIFY(control->inherits(qPrintable(kind)));
        QVERIFY(LabelShift(form) >= 0);
        // Labels stay where they were designed. With a shift of 12, btCancel, designed at x = 144,
        // is expected at 156, and lbName still at 8.
        const int shift = qobject_cast<QLabel*>(control) ? 0 : LabelShift(form);
        QCOMPARE(control->pos(), geometry.topLeft() + QPoint(shift, 0));
        if (geometry.width() > 0) QCOMPARE(control->size(), geometry.size());
        if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
        if (auto* button = qobject_cast<QPushButton*>(control)) QCOMPARE(button->text(), caption);
        QVERIFY(control->isVisible());
    }

    void windowAsDesigned()
    {
        TFormTask form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.objectName(), QStringLiteral("FormTask"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Задание"));
        // The window widens by the same shift, so the right margin stays as designed; the height
        // does not change.
        QCOMPARE(form.size(), QSize(246 + LabelShift(form), 148));
        QVERIFY(form.minimumSize() != form.maximumSize()); // sizeable
    }

    void tabFollowsTheTable()
    {
        TFormTask form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.EditName->setFocus(Qt::TabFocusReason);
        QStringList order{form.focusWidget()->objectName()};
        // There are seven controls in the tab order, so the seventh Tab must come back to the
        // first; the eighth name in the list shows that the order is a closed ring.
        for (int i = 0; i < 7; ++i) {
            QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
            order << form.focusWidget()->objectName();
        }
        QCOMPARE(order, QStringList({"EditName", "EditTitle", "EditComent", "DateTimePickerStart",
                                     "DateTimePickerEnd", "btOk", "btCancel", "EditName"}));
    }

    void unpreparedIsEmptyOn4June2005()
    {
        TFormTask form;
        QCOMPARE(Texts(form), QStringLiteral("||"));
        // Neither FillFromTask nor ClearForNew has been called, so the pickers show their designed
        // date and not the workspace's clock.
        QVERIFY(form.DateTimePickerStart->DateTime() == At(2005, 6, 4));
        QVERIFY(form.DateTimePickerEnd->DateTime() == At(2005, 6, 4));
    }

    void newTaskConfirmedUnchanged()
    {
        TFormTask form;
        // Gives the form other values first, so that ClearForNew has something to clear.
        form.FillFromTask(MakeTask(u"n", u"t", u"c", 1.5, 2.5).get());
        form.ClearForNew();
        QCOMPARE(Texts(form), QStringLiteral("||"));
        // The target starts with texts of its own, which shows that empty fields are stored as
        // empty and do not leave the old text in place.
        const ComPtr<TAITask> task = MakeTask(u"old", u"old", u"old", 0, 0);
        form.StoreToTask(task.get());
        QVERIFY(task->Name().empty() && task->Title().empty() && task->Description().empty());
        QVERIFY(task->DateTimeStart() == kClock);
        QVERIFY(task->DateTimeEnd() == kClock + OneHour);
    }

    void fillThenStoreCopiesEveryValue()
    {
        const ComPtr<TAITask> source =
            MakeTask(u"Имя", u"Заголовок №1", u"Коментарий", At(2026, 12, 14, 9, 30), At(2026, 12, 15, 18));
        TFormTask form;
        form.FillFromTask(source.get());
        QCOMPARE(Texts(form), QStringLiteral("Имя|Заголовок №1|Коментарий"));
        const ComPtr<TAITask> target = TAITask::Create(nullptr, 0);
        form.StoreToTask(target.get());
        // The dates are compared as values below as well, so the test does not rest on how the
        // task's text shows them.
        QCOMPARE(target->GetText(), source->GetText());
        QVERIFY(target->DateTimeStart() == source->DateTimeStart());
        QVERIFY(target->DateTimeEnd() == source->DateTimeEnd());
    }

    // What the code page lacks is lost on the way in and on the way out.
    void textsPassTheCodePage_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("Cyrillic and signs of the code page") << "Задача № 1 — €" << "Задача № 1 — €";
        QTest::newRow("Latin-1 letter") << "Café" << "Caf?";
        QTest::newRow("CJK") << "漢字" << "??";
    }
    void textsPassTheCodePage()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        TFormTask form;
        // The way in: each character that WINDOWS-1251 lacks shows as one question mark, so two
        // CJK characters give two.
        form.FillFromTask(MakeTask(text.toStdU16String(), u"", u"", 0, 0).get());
        QCOMPARE(form.EditName->text(), kept);

        // The way out is tried on the title because the name, left untouched, would go back as the
        // task held it. No Ok is pressed, so StoreToTask itself makes the replacement.
        form.EditTitle->setText(text); // as typed
        const ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        form.StoreToTask(task.get());
        QCOMPARE(QString::fromStdU16String(task->Title()), kept);
    }

    void noTaskChangesNothing()
    {
        TFormTask form;
        // Moves the pickers from their designed date to kClock, so that the check after the null
        // task can tell "left alone" from "reset".
        form.ClearForNew();
        form.EditName->setText(QStringLiteral("typed"));
        form.FillFromTask(nullptr);
        QCOMPARE(Texts(form), QStringLiteral("typed||"));
        QVERIFY(form.DateTimePickerStart->DateTime() == kClock);
        // Nothing is checked afterwards: the call with no task just has to return.
        form.StoreToTask(nullptr);
    }

    void startDateChangeKeepsTime()
    {
        TFormTask form;
        form.FillFromTask(MakeTask(u"", u"", u"", At(2026, 12, 14, 9, 30), At(2026, 12, 20, 17, 45)).get());
        // The picker is given a date without a time, and 09:30 has to survive from the value
        // filled in before. The end has another date and time, so a mix-up of the two pickers
        // would show.
        form.DateTimePickerStart->setDate(QDate(2027, 3, 1));
        const ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        form.StoreToTask(task.get());
        QVERIFY(task->DateTimeStart() == At(2027, 3, 1, 9, 30));
        QVERIFY(task->DateTimeEnd() == At(2026, 12, 20, 17, 45));
    }

    // Readable labels: each label's text is as wide as its own width, lies
    // inside the window and under no other control, with the default font
    // and with a larger bold one.
    void labelsAreReadable_data()
    {
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<bool>("bold");
        QTest::newRow("default font") << 1.0 << false;
        QTest::newRow("larger bold font") << 1.5 << true;
    }
    void labelsAreReadable()
    {
        QFETCH(qreal, scale);
        QFETCH(bool, bold);
        const QFont saved = QApplication::font();
        QFont font = saved;
        font.setPointSizeF(saved.pointSizeF() * scale);
        font.setBold(bold);
        // Set before the form is built, so that the form lays itself out with this font.
        QApplication::setFont(font);
        // A shared_ptr runs its deleter even for a null pointer, so the old font comes back on
        // each way out, including a failed check that returns early.
        const std::shared_ptr<void> restore(nullptr, [saved](void*) { QApplication::setFont(saved); });

        TFormTask form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect client(QPoint(0, 0), form.size());
        // Direct children only: the parts inside a picker have positions relative to the picker,
        // which cannot be compared with the window's.
        const QList<QWidget*> controls = form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        for (QLabel* label : {form.lbName, form.lbTitle, form.lbComent, form.lbDTStart, form.lbDTEnd}) {
            const QFontMetrics metrics = label->fontMetrics();
            const int textWidth = metrics.horizontalAdvance(label->text());
            // Guards the checks below: with a font that draws nothing the widths would be near
            // zero and any layout would pass. A caption of 6 characters must measure at least 18
            // pixels.
            QVERIFY2(textWidth >= 3 * label->text().size(), "no font that draws the captions");
            // The place the text really takes, measured from the font, and not the label's own
            // rectangle, which might be cut short.
            const QRect text(label->pos(), QSize(textWidth, metrics.height()));
            QVERIFY2(label->width() >= textWidth, qPrintable(label->text()));
            QVERIFY2(client.contains(text), qPrintable(label->text()));
            for (QWidget* control : controls)
                if (!qobject_cast<QLabel*>(control))
                    QVERIFY2(!control->geometry().intersects(text),
                             qPrintable(label->text() + " under " + control->objectName()));
        }
        // Catches controls that the label shift has pushed past the window's edge.
        for (QWidget* control : controls)
            QVERIFY2(client.contains(control->geometry()), qPrintable(control->objectName()));
    }

    // A text goes back exactly as the task held it unless the user changed
    // it: beyond the edit box's default limit of 32767 characters, and with
    // characters the code page lacks that the user never touched.
    void textsSurviveUnlessChanged_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("typed"); // at the end of the title
        // One character more than the default limit, the smallest text such a limit would cut.
        QTest::newRow("32768 characters, untouched") << QString::fromStdU16String(LongText(32768)) << "";
        QTest::newRow("1 MB, untouched") << QString::fromStdU16String(LongText(1 << 20)) << "";
        QTest::newRow("1 MB, one character typed") << QString::fromStdU16String(LongText(1 << 20)) << "!";
        QTest::newRow("outside the code page, untouched") << "Café 漢" << "";
    }
    void textsSurviveUnlessChanged()
    {
        QFETCH(QString, held);
        QFETCH(QString, typed);
        TMessageBox::RecordOnly(true);
        const std::u16string text = held.toStdU16String();
        TFormTask form;
        // The test's own hold on this task ends with the statement, so what is stored later has to
        // come from what the form kept.
        form.FillFromTask(MakeTask(u"n", text, text, 0, 0).get());
        const TAnswered answered = AnswerTaskEditor([typed](TFormTask& AForm) {
            // Moves the cursor to the end without selecting, so typing adds to the text and does
            // not replace it. An empty typed text sends no key at all.
            AForm.EditTitle->end(false);
            QTest::keyClicks(AForm.EditTitle, typed);
            QTest::mouseClick(AForm.btOk, Qt::LeftButton);
        });
        QCOMPARE(form.exec(), mrOk);
        QVERIFY(*answered);
        const ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        form.StoreToTask(task.get());
        QVERIFY(task->Title() == text + typed.toStdU16String());
        // Whether a text was changed is decided field by field: typing in the title must not touch
        // the description.
        QVERIFY(task->Description() == text);
        // No question may come up either, not even for the row with characters outside the code
        // page, since the user did not type them.
        QVERIFY(TMessageBox::Recorded().isEmpty());
    }

    // Before Ok accepts characters the code page lacks, the user is told
    // which and chooses: Yes keeps the '?' form, No returns to the editor
    // with the text as typed.
    void charactersTheCodePageLacks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answer"); // 0: no question expected
        QTest::addColumn<QString>("named");
        QTest::addColumn<QString>("stored"); // "" when the user went back
        QTest::newRow("CJK, accepted") << "漢字 ok" << int(QMessageBox::Yes) << "«漢» (U+6F22), «字» (U+5B57)"
                                       << "?? ok";
        // The emoji takes two UTF-16 units but is named once, by its full code. The é occurs twice
        // and is also named once, in the order of first appearance, so it comes before the check
        // mark.
        QTest::newRow("emoji, é and ✓, going back")
            << "😀 café ✓ é" << int(QMessageBox::No) << "«😀» (U+1F600), «é» (U+00E9), «✓» (U+2713)" << "";
        QTest::newRow("code page only, nothing asked") << "Задача № 1 — €" << 0 << "" << "Задача № 1 — €";
    }
    void charactersTheCodePageLacks()
    {
        QFETCH(QString, typed);
        QFETCH(int, answer);
        QFETCH(QString, named);
        QFETCH(QString, stored);
        TMessageBox::RecordOnly(true);
        // An answer is queued only for the rows that expect a question.
        if (answer) TMessageBox::SetNextAnswers({TMessageBox::TButton(answer)});
        TFormTask form;
        form.FillFromTask(MakeTask(u"n", u"old", u"c", 0, 0).get());
        struct {
            bool Stayed = false;
            QString Kept;
            bool Focused = false;
        } back;
        const TAnswered answered = AnswerTaskEditor([typed, &back](TFormTask& AForm) {
            AForm.EditTitle->setText(typed);
            QTest::mouseClick(AForm.btOk, Qt::LeftButton);
            // When Ok was accepted the editor is already hidden and nothing is left to do. Still
            // visible means the answer was No.
            if (!AForm.isVisible()) return;
            back = {true, AForm.EditTitle->text(), AForm.focusWidget() == AForm.EditTitle};
            // No leaves the editor open, so the callback has to close it or exec() would not
            // return. That is where the mrCancel checked below comes from.
            AForm.reject();
        });
        const int result = form.exec();
        QVERIFY(*answered);

        const QStringList told = TMessageBox::Recorded();
        // One message names all the characters concerned; there is not one message for each.
        QCOMPARE(told.size(), answer ? 1 : 0);
        if (answer) QVERIFY2(told[0].contains(named) && told[0].contains("WINDOWS-1251"), qPrintable(told[0]));
        if (stored.isEmpty()) {
            QCOMPARE(result, mrCancel);
            QVERIFY(back.Stayed && back.Focused);
            QCOMPARE(back.Kept, typed);
            return;
        }
        QCOMPARE(result, mrOk);
        const ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        form.StoreToTask(task.get());
        QCOMPARE(QString::fromStdU16String(task->Title()), stored);
    }

    void closesWithDesignedResult_data()
    {
        QTest::addColumn<TFormAction>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Ok") << TFormAction([](TFormTask& f) { QTest::mouseClick(f.btOk, Qt::LeftButton); }) << mrOk;
        QTest::newRow("Cancel") << TFormAction([](TFormTask& f) { QTest::mouseClick(f.btCancel, Qt::LeftButton); })
                                << mrCancel;
        QTest::newRow("window closed") << TFormAction([](TFormTask& f) { f.close(); }) << mrCancel;
    }
    void closesWithDesignedResult()
    {
        QFETCH(TFormAction, action);
        QFETCH(int, result);
        TFormTask form;
        const TAnswered answered = AnswerTaskEditor([action](TFormTask& AForm) { action(AForm); });
        QCOMPARE(form.exec(), result);
        QVERIFY(*answered);
    }

    // Keys as the window system delivers them, to the control in the focus:
    // Enter confirms from every field and from Ok, a focused Отмена takes
    // Enter itself, Escape cancels from anywhere.
    void keysClose_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::newRow("Enter in the name") << "EditName" << int(Qt::Key_Return) << mrOk;
        QTest::newRow("keypad Enter in the title") << "EditTitle" << int(Qt::Key_Enter) << mrOk;
        QTest::newRow("Enter in the comment") << "EditComent" << int(Qt::Key_Return) << mrOk;
        QTest::newRow("Enter in the start picker") << "DateTimePickerStart" << int(Qt::Key_Return) << mrOk;
        QTest::newRow("Enter in the end picker") << "DateTimePickerEnd" << int(Qt::Key_Return) << mrOk;
        QTest::newRow("Enter on Ok") << "btOk" << int(Qt::Key_Return) << mrOk;
        QTest::newRow("Space on Ok") << "btOk" << int(Qt::Key_Space) << mrOk;
        QTest::newRow("Enter on Отмена") << "btCancel" << int(Qt::Key_Return) << mrCancel;
        QTest::newRow("Escape in the name") << "EditName" << int(Qt::Key_Escape) << mrCancel;
        QTest::newRow("Escape on Ok") << "btOk" << int(Qt::Key_Escape) << mrCancel;
    }
    void keysClose()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, result);
        TFormTask form;
        form.FillFromTask(MakeTask(u"n", u"t", u"c", At(2026, 12, 14, 9, 30), At(2026, 12, 15)).get());
        const TAnswered answered = AnswerTaskEditor([focus, key](TFormTask& AForm) {
            // A failed check in here returns from the callback alone and would leave exec()
            // waiting. The guard then closes the editor with -1, so the test fails and does not
            // hang.
            auto closeAnyway = qScopeGuard([&AForm] { AForm.done(-1); });
            // The key goes to the window, which passes it to its focused control, so the window
            // has to be active first.
            QVERIFY(QTest::qWaitForWindowActive(&AForm));
            AForm.findChild<QWidget*>(focus)->setFocus(Qt::TabFocusReason);
            QCOMPARE(AForm.focusWidget()->objectName(), focus);
            QTest::keyClick(AForm.windowHandle(), Qt::Key(key));
            // The key did close the editor, so the guard is dropped: another done() would put -1
            // over the result under test.
            if (!AForm.isVisible()) closeAnyway.dismiss();
        });
        QCOMPARE(form.exec(), result);
        QVERIFY(*answered);
    }

    // The code page warning that Enter on Ok may raise answers No to Enter
    // and to Escape: the editor stays, with the text as typed.
    void codePageWarningKeepsNoAsDefault_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }
    void codePageWarningKeepsNoAsDefault()
    {
        QFETCH(int, key);
        // Recording is not switched on here, so a real message box opens and its default button
        // and keys can be tried.
        TFormTask form;
        struct {
            QString Default;
            bool Stayed = false;
            QString Kept;
        } seen;
        const TAnswered answered = AnswerTaskEditor([key, &seen](TFormTask& AForm) {
            QVERIFY(QTest::qWaitForWindowActive(&AForm));
            AForm.EditTitle->setFocus(Qt::TabFocusReason);
            AForm.EditTitle->setText(QStringLiteral("漢字"));
            // Started before the key is sent, because the message box runs its own event loop
            // inside that keyClick; the timer fires in that loop, when the box is up.
            QTimer::singleShot(0, [key, &seen] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                // With no box there is nothing to press; Default stays empty and the comparison
                // with the button's text fails.
                if (!box) return;
                seen.Default = box->defaultButton() ? box->defaultButton()->text() : QString();
                if (QTest::qWaitForWindowActive(box)) QTest::keyClick(box->windowHandle(), Qt::Key(key));
                if (box->isVisible()) box->done(QMessageBox::Yes); // the key missed: the test fails below
            });
            QTest::keyClick(AForm.windowHandle(), Qt::Key_Return);
            // keyClick returns after the box has closed, so this is the state the answer left
            // behind.
            seen.Stayed = AForm.isVisible();
            seen.Kept = AForm.EditTitle->text();
            // Ends exec(), since the answer No has kept the editor open.
            AForm.reject();
        });
        QCOMPARE(form.exec(), mrCancel);
        QVERIFY(*answered);
        // Checks the button itself, so that a key that happens to answer No by another way does
        // not hide a changed default.
        QCOMPARE(seen.Default, QStringLiteral("Нет"));
        QVERIFY(seen.Stayed);
        QCOMPARE(seen.Kept, QStringLiteral("漢字"));
    }

    // A screen reader names every control; each field by its label.
    void everyControlIsNamed()
    {
        TFormTask form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(UnnamedControls(&form), QStringList());
        // Fixes which label belongs to which field: two names swapped would pass the check above,
        // which just looks for missing ones.
        const std::pair<QLabel*, QWidget*> fields[] = {
            {form.lbName, form.EditName},
            {form.lbTitle, form.EditTitle},
            {form.lbComent, form.EditComent},
            {form.lbDTStart, form.DateTimePickerStart},
            {form.lbDTEnd, form.DateTimePickerEnd},
        };
        for (const auto& [label, field] : fields) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            QVERIFY(accessible);
            // The name is compared with the caption on screen, so the name box must be announced
            // as "Имя", and a changed caption has to carry over to the accessible name.
            QCOMPARE(accessible->text(QAccessible::Name), label->text());
        }
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the moc output is included below, after
// the class.
QTEST_MAIN(FormTaskQTest)
#include "fmTaskQTest.moc"
