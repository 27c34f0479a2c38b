// The main window driven through its real buttons: its controls and menu as
// designed, the commands on the task list, and the task file across windows.
#include "app/DateTimePicker.h"
#include "app/FileDialog.h"
#include "app/MessageBox.h"
#include "app/fmTask.h"
#include "app/unAbout.h"
#include "app/unMain.h"
#include "frames/aiTask.h"
#include "logwindow/LogWindowDocument.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"
#include "platform/RegionalSettings.h"

#include "FakeCore.h"
#include "MainWindowSupport.h"
#include "TaskEditorAnswer.h"
#include "ThreeTasks.h"
#include "Files.h"
#include "TestWorkspace.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

// Parts left out are zero, so At(2026, 12, 16) is midnight at the start of that day. Milliseconds
// are zero in every value built here.
TDateTime At(int AYear, int AMonth, int ADay, int AHour = 0, int AMinute = 0, int ASecond = 0)
{
    return EncodeDateTime({AYear, AMonth, ADay, AHour, AMinute, ASecond, 0});
}

// Handed to the workspace in init, and expected back as the start of a task created by "+". Its
// end is then one hour later, 08:21:11.
const TDateTime kClock = At(2026, 12, 14, 7, 21, 11);
// A relative path, resolved against the process's current directory, as is the "DataBase"
// directory that init creates before a test writes here.
const char* const kTaskFile = "DataBase/tasks.txt";

// The texts the log window shows, oldest first, without time and labels.
QStringList LoggedTexts(const TfmMain& AWindow)
{
    QStringList texts;
    // The cast gives null when the first document is of another type. The caller then gets an
    // empty list, which fails its comparison instead of crashing.
    const auto* document = dynamic_cast<TLogForm*>(AWindow.Program()->Logs()->DocumentAt(0));
    if (!document || !document->Form()) return texts;
    QTreeWidget* tree = document->Form()->Tree();
    // The tree is walked from its last row up, because the newest entry stands on top. With three
    // rows the body sees 2, 1, 0, and with none it never runs. section cuts at the first ": "
    // only, so "a: b: c" gives "b: c".
    for (int i = tree->topLevelItemCount(); i-- > 0;) texts << tree->topLevelItem(i)->text(0).section(": ", 1);
    return texts;
}

void Click(QToolButton* AButton)
{
    // Sends a real press and release to the button, so its click handler runs before this returns.
    // When that handler opens the task editor, the answer must have been arranged beforehand.
    QTest::mouseClick(AButton, Qt::LeftButton);
}

// A task's values changed through the list's door, as any other part of the
// program changes them.
void EditTask(TfmMain& AWindow, int ARow, const std::function<void(TTaskFields&)>& AChange)
{
    // Starts from the task's present values, because Edit is given the whole set of fields. What
    // AChange leaves alone goes back as it was.
    TTaskFields fields = AWindow.Program()->TaskAt(ARow).Fields();
    AChange(fields);
    AWindow.Program()->TaskModel()->Edit(ARow, fields, TChangeSource::User);
}

} // namespace

// Qt Test calls each private slot as a test, once per row of the slot of the same name ending in
// _data. init and cleanup surround every single row, so rows share no files. A test holds its
// window in a local pointer, so the window is destroyed before cleanup drops the workspace.
class MainWindowQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;

    // Works only between init and cleanup, as it takes the path from FDir. The tests check the
    // returned pointer before they use it.
    std::unique_ptr<TfmMain> NewWindow() { return ShowMainWindow(FDir->path()); }

    // A window on the three tasks, with ARow selected by a click (-1: none,
    // the start's selection cleared).
    std::unique_ptr<TfmMain> WindowOnThreeTasks(int ARow = -1)
    {
        // The file must be there before the window is created, since the window takes its tasks
        // from it at the start.
        WriteBytes(kTaskFile, FileText(kThreeTasks));
        auto window = NewWindow();
        if (window && ARow >= 0) ClickRow(*window, ARow);
        // A fresh window has its first row selected, so "no selection" has to be made. Clearing
        // the selection leaves the current row at 0, which the delete test counts on.
        if (window && ARow < 0) window->ListBox1->clearSelection();
        return window;
    }

private slots:
    // Set once for all tests. Cyrillic letters, Ё among them, exist in this code page, while é and
    // 漢 do not, and the tests on '?' rest on that difference.
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }
    void init()
    {
        // Made anew for each test row, with the clock value that the date checks expect. It must
        // come before the directory below, which is created by a relative path.
        FDir = std::make_unique<TTestWorkspace>(kClock);
        std::filesystem::create_directory("DataBase");
    }
    void cleanup()
    {
        FDir.reset();
    }

    // Each button as designed; its hint also shows its keys, and a screen
    // reader names it by the hint's meaning and describes it by its keys.
    void buttonsAsDesigned_data()
    {
        // The columns must be added in the order and with the types of the values streamed into
        // each row below, and QFETCH finds them by these names.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("hint");
        QTest::addColumn<int>("left");
        QTest::addColumn<QString>("keys");
        // Each button is 25 wide, so one at 0 and the next at 24 share a pixel column. From 24 to
        // 56 a gap of 7 is left, since 24 + 25 = 49, and the same gap follows "E".
        QTest::newRow("sbNew") << "sbNew" << "+" << "Добавить задание" << 0 << "Ins, Ctrl+N";
        QTest::newRow("sbDelete") << "sbDelete" << "-" << "Удалить задание" << 24 << "Del";
        QTest::newRow("sbEdit") << "sbEdit" << "E" << "Редактировать задание" << 56 << "Enter, F2";
        // The one button without keys. The empty string switches both the tooltip and the spoken
        // description to the bare hint.
        QTest::newRow("sbOk") << "sbOk" << "Ok" << "Задание решено" << 88 << "";
        QTest::newRow("sbHour") << "sbHour" << "1h" << "Отложить на 1 час" << 112 << "Ctrl+Shift+H";
        QTest::newRow("sbDay") << "sbDay" << "1d" << "Отложить на 1 день" << 136 << "Ctrl+Shift+D";
    }
    void buttonsAsDesigned()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, hint);
        QFETCH(int, left);
        QFETCH(QString, keys);
        const auto window = WindowOnThreeTasks(0);
        QVERIFY(window);
        // The search starts at the panel, so a button moved elsewhere in the window would not be
        // found and the test would fail.
        auto* button = window->Panel1->findChild<QToolButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->text(), caption);
        // For sbDelete this expects "Удалить задание (Del)", for sbOk just "Задание решено".
        QCOMPARE(button->toolTip(), keys.isEmpty() ? hint : hint + " (" + keys + ")");
        QCOMPARE(button->geometry(), QRect(left, 0, 25, 25));
        QVERIFY(button->isVisible());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(button);
        QVERIFY(spoken);
        // The name is the hint without its keys. A name taken from the caption would have a screen
        // reader say only "+" or "1h".
        QCOMPARE(spoken->text(QAccessible::Name), hint);
        // Without keys Qt describes a button by its hint.
        QCOMPARE(spoken->text(QAccessible::Description), keys.isEmpty() ? hint : "Клавиши: " + keys);
    }

    void windowAsDesigned()
    {
        const auto window = NewWindow();
        QVERIFY(window);
        QCOMPARE(window->objectName(), QStringLiteral("fmMain"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Управление заданиями"));
        // The heights add up: the panel's 25 and the list's 236 make 261, so the two fill the
        // central widget without a gap.
        QCOMPARE(window->centralWidget()->size(), QSize(310, 261));
        QCOMPARE(window->Panel1->geometry(), QRect(0, 0, 310, 25));
        QCOMPARE(window->ListBox1->geometry(), QRect(0, 25, 310, 236));
        // Compares pointers: the menu bar the window shows must be the very object that mmMain
        // points to.
        QCOMPARE(window->menuBar(), window->mmMain);

        window->resize(500, 400); // the list box takes what the panel leaves
        // The layout may follow the resize only after some events have been handled, so this check
        // retries while it runs the event loop.
        QTRY_COMPARE(window->ListBox1->width(), 500);
        QCOMPARE(window->Panel1->height(), 25);
    }

    void menuAsDesigned()
    {
        const auto window = NewWindow();
        QVERIFY(window);
        // Each top menu becomes one string, so a single comparison covers object names, texts,
        // order, separators and keys.
        QStringList menus; // an item's key, shown beside it, in brackets
        for (QAction* top : window->mmMain->actions()) {
            QString line = top->objectName() + u' ' + top->text() + u':';
            // Takes it that every top entry carries a menu, since menu() is used without a check.
            for (QAction* item : top->menu()->actions()) {
                if (item->isSeparator()) {
                    line += QStringLiteral(" -");
                    continue;
                }
                line += u' ' + item->objectName() + u'=' + item->text();
                // toString gives the portable form by default, so "Ctrl+Z" reads the same whatever
                // the language of the system.
                if (!item->shortcut().isEmpty()) line += u'[' + item->shortcut().toString() + u']';
            }
            menus << line;
        }
        // A new, renamed or moved menu item has to be entered here too, as the whole structure is
        // compared.
        QCOMPARE(menus, QStringList({
                            "miCore Ядро: miCoreConnect=Соединиться miCoreDisconnect=Разъединиться",
                            "miLog Log: miLogConnect=Connect miLogDisconnect=Disconnect",
                            "miKB KB: miKBConnect=Connect miKBDisconnect=Disconnect",
                            "miSource Source: miSourceOpen=Open miSourceClose=Close",
                            "miTask Task: miTaskNew=New miTaskEdit=Edit - miTaskRun=Run miTaskStop=Stop - "
                            "miTaskResult=Result - miTaskSync=Синхронизация[F5] miTaskSyncSettings=Настройки синхронизации… - "
                            "miTaskUndo=Отменить[Ctrl+Z] miTaskRedo=Повторить[Ctrl+Shift+Z] - "
                            "miTaskReminders=Напоминания… - "
                            "miTaskImport=Импорт из iCalendar… miTaskExport=Экспорт в iCalendar…",
                            "miQuestion Question: miQuestionNew=New miQuestionEdit=Edit - miQuestionRun=Run "
                            "miQuestionStop=Stop - miQuestionResult=Result",
                            "miHelp ?: miAbout=About[F1]",
                        }));
    }

    // The Task menu's import takes a .ics file's tasks in as one step (undone
    // as one), its export gives every listed task out; each says what it did,
    // and a file picked for neither (cancelled) changes nothing.
    void importAndExportFromTheTaskMenu()
    {
        const auto window = WindowOnThreeTasks(0);
        QVERIFY(window);
        // Messages are collected instead of shown, so no box waits for an answer. The guard below
        // switches this off on every way out, including the early return of a failed check.
        TMessageBox::RecordOnly(true);
        const auto recordOff = qScopeGuard([] { TMessageBox::RecordOnly(false); });
        const QString in = QString::fromStdString((FDir->path() / "in.ics").string());
        const QString out = QString::fromStdString((FDir->path() / "out.ics").string());
        // One open task and one completed. The import is expected to take the first and only count
        // the second, which shows in the "добавлено 1" and the closing "1" of its message.
        WriteBytes(in.toStdString(), "BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:new@peer\r\nSUMMARY:Из файла\r\n"
                                     "CATEGORIES:x\r\nEND:VTODO\r\nBEGIN:VTODO\r\nUID:old@peer\r\nSUMMARY:Было\r\n"
                                     "STATUS:COMPLETED\r\nEND:VTODO\r\nEND:VCALENDAR\r\n");

        // One answer for each dialog, in the order they open. An empty name stands for a cancelled
        // dialog, first for the import and then for the export.
        TFileDialog::SetNextAnswers({QString(), QString()});
        window->miTaskImport->trigger();
        window->miTaskExport->trigger();
        QCOMPARE(TMessageBox::Recorded(), QStringList());
        QVERIFY(!QFileInfo::exists(out));

        // The first import gets the real file. The second gets a name that does not exist, to
        // reach the failure message.
        TFileDialog::SetNextAnswers({in, in + "-missing"});
        window->miTaskImport->trigger();
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья", "Из файла"}));
        window->miTaskImport->trigger();
        // Both messages are compared together, as the record keeps growing until it is cleared.
        QCOMPARE(TMessageBox::Recorded(),
                 QStringList({"Импорт из \"" + in + "\": добавлено 1, обновлено 0, без изменений 0, выполненных и "
                                                  "отменённых (в список не входят) 1",
                              "Импорт из \"" + in + "-missing\" не выполнен: No such file or directory; задания не изменены"}));

        // The failed import came last, yet one undo takes back the successful one. So a failure
        // leaves no step of its own in the undo history.
        window->miTaskUndo->trigger();
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья"}));
        // Puts the imported task back, so the export has the three tasks of the file and this one
        // to write: 4 in its message.
        window->miTaskRedo->trigger();
        // Drops the two import messages, so the next comparison sees the export's message alone.
        TMessageBox::ClearRecorded();
        TFileDialog::SetNextAnswers({out});
        window->miTaskExport->trigger();
        QCOMPARE(TMessageBox::Recorded(), QStringList({"Экспорт в \"" + out + "\": записано заданий 4"}));
        const std::string exported = ReadBytes(out.toStdString());
        // The task must leave with the UID and category it came with, not with newly made ones.
        QVERIFY(exported.find("UID:new@peer\r\nSUMMARY:Из файла\r\nCATEGORIES:x\r\n") != std::string::npos);
        // The completed task was never taken into the list, so its UID must not turn up in the
        // export.
        QVERIFY(exported.find("old@peer") == std::string::npos);
    }

    void itemsWithoutHandlerDoNothing()
    {
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        const auto before = Snapshot(*window);
        // The search goes through all levels, so it finds the items inside the menus as well as
        // the actions that open the menus.
        for (QAction* action : window->mmMain->findChildren<QAction*>()) {
            if (action->objectName() == "miAbout") continue; // opens the About box
            if (action->objectName().startsWith("miCore")) continue; // connects and disconnects
            // Undo and redo do have handlers, so they are left out like the other working items
            // around this line. An item that gains a handler needs a skip here as well.
            if (action == window->miTaskUndo || action == window->miTaskRedo) continue;
            if (action->objectName().startsWith("miTaskSync")) continue; // the sync's commands and settings
            if (action == window->miTaskReminders) continue; // opens the reminders' settings
            if (action == window->miTaskImport || action == window->miTaskExport) continue; // ask for a file
            // Actions that open a menu and separators are passed over, as only real items are
            // commands.
            if (!action->menu() && !action->isSeparator()) action->trigger();
        }
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(Snapshot(*window), before);
        // The selection is checked separately from the tasks, since a stray command could move it
        // and leave the tasks as they were.
        QCOMPARE(SelectedRow(*window), 1);
    }

    void aboutOpensTheAboutBoxOverTheWindow()
    {
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        QString caption, heading;
        // Queued before the trigger, because the trigger returns only after the box is closed. The
        // timer fires inside the box's own event loop, reads the texts and presses the button.
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<TfmAbout*>(QApplication::activeModalWidget());
            // When no About box is up, both strings stay empty and the comparisons after the
            // trigger fail.
            if (!about) return;
            caption = about->windowTitle();
            heading = about->findChild<QLabel*>("lbName")->text();
            about->findChild<QPushButton*>("BitBtn1")->click();
        });
        window->findChild<QAction*>("miAbout")->trigger();
        QCOMPARE(caption, QString("О программе"));
        QCOMPARE(heading, QString("Управление заданиями"));
        // The window must not keep the closed box as a child, or each opening would leave one more
        // behind.
        QVERIFY(!window->findChild<TfmAbout*>());
        QCOMPARE(SelectedRow(*window), 1);
    }

    // The Core menu drives the connection of the window's program object, and
    // each step shows in the log.
    void coreMenuConnectsAndDisconnects()
    {
        // Created before the window, so that it is in place when the window connects at its start.
        const TFakeCore core;
        const auto window = NewWindow();
        QVERIFY(window);
        QCOMPARE(core.State->Alive, 3); // connected at start
        // Registrations are added up and not taken back on a disconnect, so the count goes 1, 2, 3
        // through this test.
        QCOMPARE(core.State->Registered.size(), 1u);

        window->miCoreDisconnect->trigger();
        QCOMPARE(core.State->Alive, 0);
        QVERIFY(!window->Program()->Client());
        // A second disconnect without a connection. It must do no harm and write nothing, which
        // the log comparison at the end proves by its single "Отсоединение" line.
        window->miCoreDisconnect->trigger();
        window->miCoreConnect->trigger();
        QCOMPARE(core.State->Alive, 3);
        QCOMPARE(core.State->Registered,
                 (std::vector<std::pair<std::int32_t, std::u16string>>{{0, u"ZM_Tasks"}, {0, u"ZM_Tasks"}}));
        // Connecting while connected registers a third time. In the log it adds only one more
        // "Соединение с ядром инициализировано", without the three lines on joining Config, Info
        // and Work.
        window->miCoreConnect->trigger();
        QCOMPARE(core.State->Registered.size(), 3u);

        const QStringList logged = LoggedTexts(*window);
        // Everything up to the end of the program's start is cut off, so the lines of the first
        // connection do not count here.
        QCOMPARE(logged.mid(logged.indexOf("Программа инициализирована") + 1),
                 (QStringList{"Отсоединение от ядра ZM", "Присоединились к Config ядра ZM",
                              "Присоединились к Info ядра ZM", "Присоединились к Work ядра ZM",
                              "Соединение с ядром инициализировано", "Соединение с ядром инициализировано"}));
    }

    // The first task is current and selected, so the keys act on it at once.
    void startShowsTheFileTitles()
    {
        // The file is written here and not through WindowOnThreeTasks, because that one clicks a
        // row or clears the selection and would hide what the start itself selects.
        WriteBytes(kTaskFile, FileText(kThreeTasks));
        const auto window = NewWindow();
        QVERIFY(window);
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья"}));
        QCOMPARE(SelectedRow(*window), 0);
        QCOMPARE(window->ListBox1->currentIndex().row(), 0);
    }

    void newTaskAddedAtTheEnd()
    {
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        // The answer is set up first, since the click below comes back only when the editor has
        // closed. It reports through the returned flag whether the editor really appeared.
        const TAnswered answered = AnswerTaskEditor([](TFormTask& AForm) {
            AForm.EditName->setText(QStringLiteral("n4"));
            AForm.EditTitle->setText(QStringLiteral("Четвёртая"));
            AForm.EditComent->setText(QStringLiteral("c4"));
            // Only the date is set. The time proposed by the editor, the clock plus one hour,
            // stays, hence the end at 08:21:11 on the 24th.
            AForm.DateTimePickerEnd->setDate(QDate(2026, 12, 24));
            QTest::mouseClick(AForm.btOk, Qt::LeftButton);
        });
        Click(window->sbNew);
        QVERIFY(*answered);
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья", "Четвёртая"}));
        // Adding a task leaves the selection where it was; the new row is not selected.
        QCOMPARE(SelectedRow(*window), 1);
        const TTaskView added = window->Program()->TaskAt(3);
        QVERIFY(added->Name() == u"n4" && added->Description() == u"c4");
        QVERIFY(added->DateTimeStart() == kClock);
        QVERIFY(added->DateTimeEnd() == At(2026, 12, 24, 8, 21, 11));
        QVERIFY(!window->findChild<TFormTask*>()); // the editor is gone
    }

    void newTaskConfirmedUnchanged()
    {
        // No task file is written here, so the list starts empty and the new task is its only one.
        const auto window = NewWindow();
        QVERIFY(window);
        const TAnswered answered =
            AnswerTaskEditor([](TFormTask& AForm) { QTest::mouseClick(AForm.btOk, Qt::LeftButton); });
        Click(window->sbNew);
        QVERIFY(*answered);
        QCOMPARE(window->Program()->TaskCount(), 1);
        const TTaskView task = window->Program()->TaskAt(0);
        QVERIFY(task->Name().empty() && task->Title().empty() && task->Description().empty());
        QVERIFY(task->DateTimeStart() == kClock);
        QVERIFY(task->DateTimeEnd() == kClock + OneHour);
        // One row with an empty title, which is not the same as a list without rows.
        QCOMPARE(Titles(*window), QStringList({""}));
    }

    void editChangesTheSelectedTask()
    {
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        const auto before = Snapshot(*window);
        QString shown;
        const TAnswered answered = AnswerTaskEditor([&shown](TFormTask& AForm) {
            // What the editor shows on opening is gathered into one string before anything is
            // changed, to prove it was filled from the selected task.
            shown = AForm.EditName->text() + u'|' + AForm.EditTitle->text() + u'|' + AForm.EditComent->text() +
                    u'|' + AForm.DateTimePickerStart->date().toString(Qt::ISODate) + u'|' +
                    AForm.DateTimePickerEnd->date().toString(Qt::ISODate);
            AForm.EditTitle->setText(QStringLiteral("Изменена"));
            // Moves the date and keeps the time, so the start goes from the 15th to the 1st and
            // remains at 9:30.
            AForm.DateTimePickerStart->setDate(QDate(2026, 12, 1));
            QTest::mouseClick(AForm.btOk, Qt::LeftButton);
        });
        Click(window->sbEdit);
        QVERIFY(*answered);
        QCOMPARE(shown, QStringLiteral("n2|Вторая|c2|2026-12-15|2026-12-16"));
        QCOMPARE(Titles(*window), QStringList({"Первая", "Изменена", "Третья"}));
        QCOMPARE(SelectedRow(*window), 1);
        const TTaskView task = window->Program()->TaskAt(1);
        QVERIFY(task->DateTimeStart() == At(2026, 12, 1, 9, 30));
        QVERIFY(task->DateTimeEnd() == At(2026, 12, 16));
        const auto after = Snapshot(*window);
        // The tasks before and after the edited one must be exactly as they were.
        QCOMPARE(after[0], before[0]);
        QCOMPARE(after[2], before[2]);
    }

    void cancelLeavesTasksUnchanged_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("leave");
        // Two buttons and three ways to leave make six rows, named like "sbNew btCancel".
        for (const char* button : {"sbNew", "sbEdit"}) {
            for (const char* leave : {"btCancel", "close", "Escape"})
                QTest::addRow("%s %s", button, leave) << button << leave;
        }
    }
    void cancelLeavesTasksUnchanged()
    {
        QFETCH(QString, button);
        QFETCH(QString, leave);
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        const auto before = Snapshot(*window);
        const TAnswered answered = AnswerTaskEditor([leave](TFormTask& AForm) {
            // Both texts and both dates are changed, so any value that got through in spite of the
            // cancel would show in the snapshot.
            AForm.EditName->setText(QStringLiteral("changed"));
            AForm.EditTitle->setText(QStringLiteral("changed"));
            AForm.DateTimePickerStart->setDate(QDate(2030, 1, 1));
            AForm.DateTimePickerEnd->setDate(QDate(2030, 1, 2));
            if (leave == u"btCancel") QTest::mouseClick(AForm.btCancel, Qt::LeftButton);
            else if (leave == u"close") AForm.close();
            else QTest::keyClick(&AForm, Qt::Key_Escape);
        });
        // Both buttons run with the second task selected, so for "E" the abandoned values belong
        // to an existing task and for "+" to one that must not be added.
        Click(window->Panel1->findChild<QToolButton*>(button));
        QVERIFY(*answered);
        QCOMPARE(Snapshot(*window), before);
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья"}));
        QCOMPARE(SelectedRow(*window), 1);
        QVERIFY(!window->findChild<TFormTask*>());
    }

    // After the last line is deleted nothing is selected, but the new last
    // line is current, so the arrow keys and Space go on from there.
    void deleteSelectsTheLineThatTookItsPlace_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<int>("selectedAfter");
        QTest::addColumn<int>("currentAfter");
        // With row 0 deleted, the former second task moves up to row 0 and is selected there, so a
        // repeated "-" would delete it next.
        QTest::newRow("first") << 0 << QStringList({"Вторая", "Третья"}) << 0 << 0;
        QTest::newRow("middle") << 1 << QStringList({"Первая", "Третья"}) << 1 << 1;
        QTest::newRow("last leaves nothing selected") << 2 << QStringList({"Первая", "Вторая"}) << -1 << 1;
        // Without a selection "-" deletes nothing, although row 0 is still current: the command
        // goes by the selection.
        QTest::newRow("nothing selected") << -1 << QStringList({"Первая", "Вторая", "Третья"}) << -1 << 0;
    }
    void deleteSelectsTheLineThatTookItsPlace()
    {
        QFETCH(int, selected);
        QFETCH(QStringList, titles);
        QFETCH(int, selectedAfter);
        QFETCH(int, currentAfter);
        const auto window = WindowOnThreeTasks(selected);
        QVERIFY(window);
        // Makes sure the starting point is as meant, above all for -1, before the button is
        // judged.
        QCOMPARE(SelectedRow(*window), selected);
        Click(window->sbDelete);
        QCOMPARE(Titles(*window), titles);
        QCOMPARE(window->Program()->TaskCount(), titles.size());
        QCOMPARE(SelectedRow(*window), selectedAfter);
        QCOMPARE(window->ListBox1->currentIndex().row(), currentAfter);
    }

    // A long list scrolled half-way: each command touches its own row only
    // (nothing is reset or rebuilt), the scroll place stays, and the
    // selection stays on its line; after a delete, from here or from
    // elsewhere, on the line that took its place.
    void commandsKeepSelectionAndScrollPlace_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("announced");
        // The expected notice is the kind of change and its first row. A "+" would follow if the
        // change covered more than that row.
        QTest::newRow("1h") << "sbHour" << "changed 155";
        QTest::newRow("1d") << "sbDay" << "changed 155";
        QTest::newRow("editor Ok") << "sbEdit" << "changed 155";
        QTest::newRow("add") << "sbNew" << "inserted 300";
        QTest::newRow("delete") << "sbDelete" << "removed 155";
        QTest::newRow("a sync deletes the selected task") << "sync" << "removed 155";
    }
    void commandsKeepSelectionAndScrollPlace()
    {
        QFETCH(QString, command);
        QFETCH(QString, announced);
        std::vector<TTaskLines> tasks;
        // Enough rows to need scrolling, with the places used here well away from both ends.
        for (int i = 0; i < 300; ++i) {
            const std::u16string number = QString::number(i).toStdU16String();
            tasks.push_back({u"n" + number, u"Задача " + number, u"", u"14.12.2026", u"15.12.2026"});
        }
        WriteBytes(kTaskFile, FileText(tasks));
        const auto window = NewWindow();
        QVERIFY(window);
        QListView* list = window->ListBox1;
        // With row 150 at the top, row 155 should be in view a few lines below, so clicking it
        // need not scroll the list.
        list->scrollTo(Row(*window, 150), QAbstractItemView::PositionAtTop);
        ClickRow(*window, 155);
        QCOMPARE(SelectedRow(*window), 155);
        // Read after the click, so a scroll caused by the click itself is not blamed on the
        // command.
        const int scroll = list->verticalScrollBar()->value();
        QVERIFY(scroll > 0);

        QStringList seen;
        const QObject watching; // ends the watch before what it fills goes
        const auto note = [&seen](const char* AWhat, int AFirst, int ALast) {
            // A change of row 155 alone gives "changed 155", one of rows 155 to 157 gives "changed
            // 155+".
            seen << QStringLiteral("%1 %2%3").arg(QLatin1String(AWhat)).arg(AFirst).arg(ALast != AFirst ? "+" : "");
        };
        QAbstractItemModel* model = list->model();
        connect(model, &QAbstractItemModel::dataChanged, &watching,
                [&](const QModelIndex& AFirst, const QModelIndex& ALast) { note("changed", AFirst.row(), ALast.row()); });
        connect(model, &QAbstractItemModel::rowsInserted, &watching,
                [&](const QModelIndex&, int AFirst, int ALast) { note("inserted", AFirst, ALast); });
        connect(model, &QAbstractItemModel::rowsRemoved, &watching,
                [&](const QModelIndex&, int AFirst, int ALast) { note("removed", AFirst, ALast); });
        // A reset or a new layout could leave the right titles on screen yet lose the selection or
        // scroll place, so both are noted as well and would spoil the comparison.
        connect(model, &QAbstractItemModel::modelReset, &watching, [&] { seen << "reset"; });
        connect(model, &QAbstractItemModel::layoutChanged, &watching, [&] { seen << "layout"; });

        TAnswered answered;
        // Only these two commands open the editor. For the others the answer stays unset, which
        // the check after the command allows.
        if (command == u"sbNew" || command == u"sbEdit")
            answered = AnswerTaskEditor([](TFormTask& AForm) {
                AForm.EditTitle->setText(QStringLiteral("Изменена"));
                QTest::mouseClick(AForm.btOk, Qt::LeftButton);
            });
        // This row has no button: the task is deleted through the model with the sync as the
        // source, as a change coming from outside the window.
        if (command == u"sync")
            window->Program()->TaskModel()->Delete(155, TChangeSource::Sync);
        else
            Click(window->Panel1->findChild<QToolButton*>(command));
        QVERIFY(!answered || *answered);
        // Lets work that was put off to the event loop run first, so a late scroll or selection
        // change is still caught.
        QCoreApplication::processEvents();

        // The whole list is compared, so a second notice fails the test even when the first is
        // right.
        QCOMPARE(seen, QStringList{announced});
        QCOMPARE(list->verticalScrollBar()->value(), scroll);
        // The same number serves all rows. After an add at row 300 or an edit it is the same task,
        // and after a delete it is the next one, moved up from 156.
        QCOMPARE(SelectedRow(*window), 155);
        QCOMPARE(Titles(*window).size(), window->Program()->TaskCount());
    }

    void postponeChangesTheEndOnly_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("selected");
        QTest::addColumn<double>("days");
        // Times count in days, so an hour is 1.0 / 24. A 0.0 in this column means the end must not
        // move.
        QTest::newRow("1h") << "sbHour" << 1 << 1.0 / 24;
        QTest::newRow("1d") << "sbDay" << 1 << 1.0;
        QTest::newRow("Ok does nothing") << "sbOk" << 1 << 0.0;
        QTest::newRow("1h without selection") << "sbHour" << -1 << 0.0;
        QTest::newRow("1d without selection") << "sbDay" << -1 << 0.0;
    }
    void postponeChangesTheEndOnly()
    {
        QFETCH(QString, button);
        QFETCH(int, selected);
        QFETCH(double, days);
        const auto window = WindowOnThreeTasks(selected);
        QVERIFY(window);
        const TTaskView task = window->Program()->TaskAt(1);
        // Start and end are copied out before the click, because the same view is read again
        // afterwards and must by then show the new values.
        const TDateTime start = task->DateTimeStart();
        const TDateTime end = task->DateTimeEnd();
        auto others = Snapshot(*window);
        // The second task is taken out of both snapshots, so that they hold only the tasks that
        // must not change.
        others.erase(others.begin() + 1);

        Click(window->Panel1->findChild<QToolButton*>(button));
        QVERIFY(task->DateTimeEnd() == end + days);
        QVERIFY(task->DateTimeStart() == start);
        auto othersAfter = Snapshot(*window);
        othersAfter.erase(othersAfter.begin() + 1);
        QCOMPARE(othersAfter, others);
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья"}));
        QCOMPARE(SelectedRow(*window), selected);
    }

    void hourAfterHourAddsWholeHours()
    {
        const auto window = WindowOnThreeTasks(0);
        QVERIFY(window);
        // An hour is no exact binary fraction of a day, so small errors could pile up over 24
        // additions. The end must still decode to a whole second, one day later at 08:21:11.
        for (int i = 0; i < 24; ++i) Click(window->sbHour);
        const TDateTimeParts end = DecodeDateTime(window->Program()->TaskAt(0)->DateTimeEnd());
        QVERIFY(end == (TDateTimeParts{2026, 12, 15, 8, 21, 11, 0}));
    }

    // What the list shows is what the file keeps: characters outside the
    // code page show as '?' at once and after the next start alike.
    void titlesShowWhatTheFileKeeps()
    {
        auto window = WindowOnThreeTasks();
        QVERIFY(window);
        // é and 漢 each become one '?', while Ё is in the code page and stays.
        EditTask(*window, 0, [](TTaskFields& AFields) { AFields.Title = u"Café 漢 Ёлка"; });
        QCOMPARE(Titles(*window).first(), QStringLiteral("Caf? ? Ёлка"));
        // The first window has to be gone before the next one is made, so that the second reads
        // what the first left in the file.
        window.reset();
        window = NewWindow();
        QVERIFY(window);
        QCOMPARE(Titles(*window).first(), QStringLiteral("Caf? ? Ёлка"));
    }

    // A double-click or Enter on a task edits it as "E" does; Delete deletes
    // it as "-" does; with no task under the gesture nothing happens.
    void listGesturesActAsTheButtons_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("edited"); // the name the editor shows; empty when it must not open
        QTest::addColumn<QStringList>("titles");
        const QStringList unchanged = {"Первая", "Вторая", "Третья"};
        // The number after the gesture is the row it is made on, and the number in the next column
        // is the row selected beforehand.
        QTest::newRow("double-click") << "double-click 1" << 1 << "n2" << QStringList({"Первая", "Изменена", "Третья"});
        QTest::newRow("double-click on another line")
            << "double-click 2" << 0 << "n3" << QStringList({"Первая", "Вторая", "Изменена"});
        QTest::newRow("Return") << "Return" << 1 << "n2" << QStringList({"Первая", "Изменена", "Третья"});
        QTest::newRow("keypad Enter") << "Enter" << 0 << "n1" << QStringList({"Изменена", "Вторая", "Третья"});
        QTest::newRow("Delete") << "Delete" << 1 << "" << QStringList({"Первая", "Третья"});
        QTest::newRow("Return without a task") << "Return" << -1 << "" << unchanged;
        QTest::newRow("Delete without a task") << "Delete" << -1 << "" << unchanged;
        // Only plain Delete deletes; with Shift held the list must stay whole.
        QTest::newRow("Shift+Delete") << "Shift+Delete" << 1 << "" << unchanged;
    }
    void listGesturesActAsTheButtons()
    {
        QFETCH(QString, gesture);
        QFETCH(int, selected);
        QFETCH(QString, edited);
        QFETCH(QStringList, titles);
        const auto window = WindowOnThreeTasks(selected);
        QVERIFY(window);
        QString shown;
        TAnswered answered;
        // An answer is arranged only where the editor has to open. Otherwise shown stays empty and
        // equals the empty name in the data.
        if (!edited.isEmpty())
            answered = AnswerTaskEditor([&shown](TFormTask& AForm) {
                shown = AForm.EditName->text();
                AForm.EditTitle->setText(QStringLiteral("Изменена"));
                QTest::mouseClick(AForm.btOk, Qt::LeftButton);
            });
        QListView* list = window->ListBox1;
        if (gesture.startsWith(u"double-click")) {
            // The first click of a double-click, then the second.
            const int row = gesture.section(u' ', 1).toInt();
            ClickRow(*window, row);
            // Sent to the viewport, since that is the widget in which an item view gets its mouse
            // events, and visualRect counts in its coordinates.
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Row(*window, row)).center());
        } else if (gesture == u"Return") {
            QTest::keyClick(list, Qt::Key_Return);
        } else if (gesture == u"Enter") {
            QTest::keyClick(list, Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            // Two gestures are left for this branch, "Delete" and "Shift+Delete", and they differ
            // only in the modifier.
            QTest::keyClick(list, Qt::Key_Delete, gesture == u"Delete" ? Qt::NoModifier : Qt::ShiftModifier);
        }
        QCOMPARE(shown, edited);
        if (answered) QVERIFY(*answered);
        QCOMPARE(Titles(*window), titles);
        QCOMPARE(window->Program()->TaskCount(), titles.size());
        QVERIFY(!window->findChild<TFormTask*>());
    }

    // A line's tooltip and its accessible description: the task's comment,
    // its start and its end, shown as the user wrote them.
    void tooltipShowsCommentStartAndEnd_data()
    {
        QTest::addColumn<QString>("comment");
        QTest::addColumn<QString>("shown");
        // An end at midnight is shown as a date alone, while the start at 9:30 has its time down
        // to the seconds.
        const QString times = QStringLiteral("Начало: 15.12.2026 09:30:00\nОкончание: 16.12.2026");
        QTest::newRow("comment") << "c2" << "c2\n" + times;
        QTest::newRow("no comment") << "" << times;
        // The tags must come out as typed. Unescaped, they would be taken as formatting and vanish
        // from the plain text compared below.
        QTest::newRow("markup stays text") << "<b>жирный</b> & <br>" << "<b>жирный</b> & <br>\n" + times;
        QTest::newRow("outside the code page") << "Café 漢" << "Caf? ?\n" + times;
    }
    void tooltipShowsCommentStartAndEnd()
    {
        QFETCH(QString, comment);
        QFETCH(QString, shown);
        const auto window = WindowOnThreeTasks();
        QVERIFY(window);
        EditTask(*window, 1, [&](TTaskFields& AFields) { AFields.Description = comment.toStdU16String(); });
        // The tooltip is HTML, so it is rendered here the way Qt would read it, and the resulting
        // text is compared instead of the markup.
        QTextDocument tip;
        tip.setHtml(Row(*window, 1).data(Qt::ToolTipRole).toString());
        QCOMPARE(tip.toPlainText(), shown);
        // The same for a screen reader, with the title as the row's text.
        QCOMPARE(Row(*window, 1).data(Qt::AccessibleDescriptionRole).toString(), shown);
        // The title is checked here because the description does not contain it.
        QCOMPARE(Row(*window, 1).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Вторая"));
    }

    void closedWindowSavesForTheNextWindow()
    {
        auto window = WindowOnThreeTasks(2);
        QVERIFY(window);
        const TAnswered answered = AnswerTaskEditor([](TFormTask& AForm) {
            AForm.EditName->setText(QStringLiteral("n4"));
            AForm.EditTitle->setText(QStringLiteral("Четвёртая"));
            QTest::mouseClick(AForm.btOk, Qt::LeftButton);
        });
        Click(window->sbNew);
        QVERIFY(*answered);
        // Moves the end from the 17th to the 18th at 11:00, the value put into the expected file
        // below.
        Click(window->sbDay); // the third task, still selected
        // The deletion comes last, so the file must show the postponed and the added task one
        // place further up.
        ClickRow(*window, 0);
        Click(window->sbDelete);
        // Closed as a user would do it, then destroyed, before the file is read.
        window->close();
        window.reset();

        // The first task is gone, and the added one runs from the clock's time to an hour later,
        // as the editor proposed.
        std::vector<TTaskLines> expected = {kThreeTasks[1], kThreeTasks[2],
                                            {u"n4", u"Четвёртая", u"", u"14.12.2026 07:21:11", u"14.12.2026 08:21:11"}};
        expected[1].End = u"18.12.2026 11:00:00";
        // Compared as byte arrays, since Qt can print those when the check fails, which it does
        // not do for a std::string by itself.
        QCOMPARE(QByteArray::fromStdString(ReadBytes(kTaskFile)), QByteArray::fromStdString(FileText(expected)));

        window = NewWindow();
        QVERIFY(window);
        QCOMPARE(Titles(*window), QStringList({"Вторая", "Третья", "Четвёртая"}));
        // The postponed task was third and is now at row 1. Its end has survived the way through
        // the file.
        QVERIFY(window->Program()->TaskAt(1)->DateTimeEnd() == At(2026, 12, 18, 11));
    }
};

// Supplies main with an application object for widgets. The .moc file is included after it because
// the class with Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(MainWindowQTest)
#include "unMainQTest.moc"
