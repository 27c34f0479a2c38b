// The task editor: its controls as designed, preparing it, copying its values
// into a task, and the answers it closes with.
#include "app/DateTimePicker.h"
#include "app/ModalResult.h"
#include "app/fmTask.h"
#include "frames/aiTask.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "TaskEditorAnswer.h"
#include "TaskMaker.h"
#include "TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Goes down to seconds only; the milliseconds are fixed at zero.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, 0});
}

// The moment that init gives the clock, so tests can compare "now" exactly.
const TDateTime kClock = At(2026, 12, 14, 7, 21, 11);


// Joins the three boxes in a fixed order, so one comparison also shows which box a text landed in.
// An empty form gives "||".
QString Texts(const TFormTask& AForm)
{
    return AForm.EditName->text() + u'|' + AForm.EditTitle->text() + u'|' + AForm.EditComent->text();
}

} // namespace

using TFormAction = std::function<void(TFormTask&)>;
// Lets a QVariant hold the function, which a test data column requires. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(TFormAction)

class FormTaskQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> FDir;
    std::unique_ptr<ScopedCurrentDir> FCurrentDir;

private slots:
    // Set once for all tests here. The conversions expected in textsPassTheCodePage depend on this
    // code page.
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }
    void init()
    {
        FDir = std::make_unique<TempDir>();
        // The folder has to exist before it can be made current, so this follows the TempDir.
        FCurrentDir = std::make_unique<ScopedCurrentDir>(FDir->path());
        PinFormatSettings(HomeFormatSettings());
        SetClock([] { return kClock; });
    }
    void cleanup()
    {
        // An empty function takes the fixed clock away again. The steps here undo those of init in
        // reverse order.
        SetClock({});
        UnpinFormatSettings();
        // Released before FDir, so the current directory is dealt with while the temporary folder
        // still exists.
        FCurrentDir.reset();
        FDir.reset();
    }

    void controlsAsDesigned_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry"); // labels: position only
        // A width of -1 marks a label: controlsAsDesigned then skips the size, which would depend
        // on the font.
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
        // inherits() also accepts base classes, so a picker derived from QDateEdit satisfies the
        // kind "QDateEdit".
        QVERIFY(control->inherits(qPrintable(kind)));
        QCOMPARE(control->pos(), geometry.topLeft());
        if (geometry.width() > 0) QCOMPARE(control->size(), geometry.size());
        // The cast gives null for edit boxes and pickers, so their empty caption in the table is
        // not compared with anything.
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
        QCOMPARE(form.size(), QSize(246, 148));
        QVERIFY(form.minimumSize() != form.maximumSize()); // sizeable
    }

    void tabFollowsTheTable()
    {
        TFormTask form;
        form.show();
        // Waits for an active window, not just an exposed one, because the focus moves checked
        // below need keyboard focus.
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.EditName->setFocus(Qt::TabFocusReason);
        QStringList order{form.focusWidget()->objectName()};
        // Seven presses after the starting name give eight entries: the seven controls, then
        // EditName again, which proves that the order wraps around.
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
        // The clock stands at 14 December 2026 in this test too, so an unprepared form evidently
        // does not take its dates from it.
        QVERIFY(form.DateTimePickerStart->DateTime() == At(2005, 6, 4));
        QVERIFY(form.DateTimePickerEnd->DateTime() == At(2005, 6, 4));
    }

    void newTaskConfirmedUnchanged()
    {
        TFormTask form;
        // Filled first so that ClearForNew has texts and dates to remove. The temporary task
        // pointer lives until the end of this statement, long enough for the call.
        form.FillFromTask(MakeTask(u"n", u"t", u"c", 1.5, 2.5).get());
        form.ClearForNew();
        QCOMPARE(Texts(form), QStringLiteral("||"));
        // Starts with texts and zero dates, so the checks below show that empty boxes overwrite
        // old values instead of being skipped.
        const ComPtr<TAITask> task = MakeTask(u"old", u"old", u"old", 0, 0);
        form.StoreToTask(task.get());
        QVERIFY(task->Name.empty() && task->Title.empty() && task->Description.empty());
        QVERIFY(task->DateTimeStart == kClock);
        // With the clock at 07:21:11 a new task ends at 08:21:11. The sum is written out here
        // because the comparison is exact.
        QVERIFY(task->DateTimeEnd == kClock + OneHour);
    }

    void fillThenStoreCopiesEveryValue()
    {
        const ComPtr<TAITask> source =
            MakeTask(u"Имя", u"Заголовок №1", u"Коментарий", At(2026, 12, 14, 9, 30), At(2026, 12, 15, 18));
        TFormTask form;
        form.FillFromTask(source.get());
        QCOMPARE(Texts(form), QStringLiteral("Имя|Заголовок №1|Коментарий"));
        // A blank target, so whatever matches the source afterwards came through the form.
        const ComPtr<TAITask> target = TAITask::Create(nullptr, 0);
        form.StoreToTask(target.get());
        QCOMPARE(target->GetText(), source->GetText());
        QVERIFY(target->DateTimeStart == source->DateTimeStart);
        QVERIFY(target->DateTimeEnd == source->DateTimeEnd);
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
        form.FillFromTask(MakeTask(text.toStdU16String(), u"", u"", 0, 0).get());
        QCOMPARE(form.EditName->text(), kept);

        // Setting the text directly bypasses the conversion in FillFromTask, so the loss seen in
        // the task's title has to come from StoreToTask. A different box keeps the two directions
        // apart.
        form.EditTitle->setText(text); // as typed
        const ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        form.StoreToTask(task.get());
        QCOMPARE(QString::fromStdU16String(task->Title), kept);
    }

    void noTaskChangesNothing()
    {
        TFormTask form;
        // Gives the pickers a known value, kClock, so a change made by the null fill would show.
        form.ClearForNew();
        form.EditName->setText(QStringLiteral("typed"));
        form.FillFromTask(nullptr);
        QCOMPARE(Texts(form), QStringLiteral("typed||"));
        QVERIFY(form.DateTimePickerStart->DateTime() == kClock);
        // Nothing is compared afterwards: the test passes if the call returns without a crash.
        form.StoreToTask(nullptr);
    }

    void startDateChangeKeepsTime()
    {
        TFormTask form;
        form.FillFromTask(MakeTask(u"", u"", u"", At(2026, 12, 14, 9, 30), At(2026, 12, 20, 17, 45)).get());
        // Replaces the date alone. The start moves to 1 March 2027 and keeps its 09:30, and the
        // end is expected to stay as it was filled.
        form.DateTimePickerStart->setDate(QDate(2027, 3, 1));
        const ComPtr<TAITask> task = TAITask::Create(nullptr, 0);
        form.StoreToTask(task.get());
        QVERIFY(task->DateTimeStart == At(2027, 3, 1, 9, 30));
        QVERIFY(task->DateTimeEnd == At(2026, 12, 20, 17, 45));
    }

    void closesWithDesignedResult_data()
    {
        // The rows hold functions because each action has to run later, on a form that is already
        // open.
        QTest::addColumn<TFormAction>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("Ok") << TFormAction([](TFormTask& f) { QTest::mouseClick(f.btOk, Qt::LeftButton); }) << mrOk;
        QTest::newRow("Cancel") << TFormAction([](TFormTask& f) { QTest::mouseClick(f.btCancel, Qt::LeftButton); })
                                << mrCancel;
        QTest::newRow("window closed") << TFormAction([](TFormTask& f) { f.close(); }) << mrCancel;
        QTest::newRow("Escape") << TFormAction([](TFormTask& f) { QTest::keyClick(&f, Qt::Key_Escape); }) << mrCancel;
        // Return must not confirm the form. If it pressed Ok, the dialog would finish with mrOk
        // before close() was reached; as it stays open, close() ends it with mrCancel.
        QTest::newRow("Enter in an edit box") << TFormAction([](TFormTask& f) {
            QTest::keyClick(f.EditName, Qt::Key_Return);
            f.close();
        }) << mrCancel;
    }
    void closesWithDesignedResult()
    {
        QFETCH(TFormAction, action);
        QFETCH(int, result);
        TFormTask form;
        // Arranged before exec(), which blocks until the form closes, so nothing after that call
        // could answer it.
        const TAnswered answered = AnswerTaskEditor([action](TFormTask& AForm) { action(AForm); });
        QCOMPARE(form.exec(), result);
        // Checked as well as the result, so that a form which closed without the action running
        // does not pass.
        QVERIFY(*answered);
    }
};

QTEST_MAIN(FormTaskQTest)
#include "FormTaskQTest.moc"
