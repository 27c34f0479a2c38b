// The main window without a mouse and through a screen reader's eyes: each
// command's keys, the commands that need a selected task, Tab along the
// buttons, undo and redo through the task list's door, and the accessible
// tree with a name for every control.
#include "app/fmTask.h"
#include "app/unAbout.h"
#include "app/unMain.h"
#include "platform/AnsiText.h"
#include "platform/DateTime.h"

#include "AccessibleTree.h"
#include "Files.h"
#include "MainWindowSupport.h"
#include "TestWorkspace.h"
#include "ThreeTasks.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMetaEnum>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <memory>

namespace {

const TDateTime kClock = EncodeDateTime({2026, 12, 14, 7, 21, 11, 0});
const char* const kTaskFile = "DataBase/tasks.txt";

// What the next modal window was, once the events after a key ran: the
// editor is answered with a new title and Ok, any other window closed.
using TModalSeen = std::shared_ptr<QString>;

TModalSeen AnswerNextModal()
{
    auto seen = std::make_shared<QString>();
    QTimer::singleShot(0, [seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        *seen = QString::fromLatin1(modal->metaObject()->className());
        if (auto* editor = qobject_cast<TFormTask*>(modal)) {
            editor->EditTitle->setText(QStringLiteral("Изменена"));
            editor->btOk->click();
        } else {
            modal->close();
        }
    });
    return seen;
}

// Keys as the user types them (Qt's portable text), to the widget that has the focus.
void Press(const QString& AKeys)
{
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(AKeys));
    QCoreApplication::processEvents();
}

// Hours the end of the task titled "Вторая" moved by, from the file's
// 16.12.2026, to the second; -1 without that task.
double HoursMoved(const TfmMain& AWindow)
{
    const int row = Titles(AWindow).indexOf(QStringLiteral("Вторая"));
    if (row < 0) return -1;
    const double days = AWindow.Program()->TaskAt(row)->DateTimeEnd() - EncodeDate(2026, 12, 16);
    return static_cast<double>(qRound64(days * 86400)) / 3600;
}

QString FocusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QString();
}

} // namespace

class MainWindowKeyboardQTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestWorkspace> FDir;

    // A window on the three tasks, active, with ARow selected (-1: none) and
    // the focus on the list.
    std::unique_ptr<TfmMain> WindowOnThreeTasks(int ARow)
    {
        WriteBytes(kTaskFile, FileText(kThreeTasks));
        auto window = ShowMainWindow(FDir->path());
        if (!window) return nullptr;
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) return nullptr;
        if (ARow >= 0) window->ListBox1->setCurrentIndex(Row(*window, ARow));
        else window->ListBox1->clearSelection();
        window->ListBox1->setFocus();
        return window;
    }

private slots:
    void initTestCase() { SetAnsiCodePage("WINDOWS-1251"); }
    void init()
    {
        FDir = std::make_unique<TTestWorkspace>(kClock);
        std::filesystem::create_directory("DataBase");
    }
    void cleanup() { FDir.reset(); }

    // Every key of every command, with the second task selected. Undo and
    // redo come after the steps they take back or make again.
    void keysRunTheirCommands_data()
    {
        QTest::addColumn<QStringList>("before"); // buttons clicked first
        QTest::addColumn<QString>("focus");      // who has the focus when the key comes
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("modal");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<double>("hours");
        QTest::addColumn<int>("selected");
        const QStringList three = {"Первая", "Вторая", "Третья"};
        const QStringList added = three + QStringList{"Изменена"};
        const QStringList deleted = {"Первая", "Третья"};
        QTest::newRow("Ins adds") << QStringList() << "ListBox1" << "Ins" << "TFormTask" << added << 0.0 << 1;
        QTest::newRow("Ctrl+N adds") << QStringList() << "ListBox1" << "Ctrl+N" << "TFormTask" << added << 0.0 << 1;
        QTest::newRow("F2 edits") << QStringList() << "ListBox1" << "F2" << "TFormTask"
                                  << QStringList{"Первая", "Изменена", "Третья"} << -1.0 << 1;
        QTest::newRow("Del deletes") << QStringList() << "ListBox1" << "Del" << "" << deleted << -1.0 << 1;
        QTest::newRow("Ctrl+Shift+H: 1 hour") << QStringList() << "ListBox1" << "Ctrl+Shift+H" << "" << three << 1.0 << 1;
        QTest::newRow("Ctrl+Shift+D: 1 day") << QStringList() << "ListBox1" << "Ctrl+Shift+D" << "" << three << 24.0 << 1;
        QTest::newRow("on a button too") << QStringList() << "sbOk" << "Ctrl+Shift+D" << "" << three << 24.0 << 1;
        QTest::newRow("F1: About") << QStringList() << "ListBox1" << "F1" << "TfmAbout" << three << 0.0 << 1;
        QTest::newRow("Ctrl+Z brings a deleted task back")
            << QStringList{"sbDelete"} << "ListBox1" << "Ctrl+Z" << "" << three << 0.0 << 1;
        QTest::newRow("Ctrl+Z takes back 1 day")
            << QStringList{"sbDay"} << "ListBox1" << "Ctrl+Z" << "" << three << 0.0 << 1;
        QTest::newRow("Ctrl+Shift+Z redoes")
            << QStringList{"sbDelete", "miTaskUndo"} << "ListBox1" << "Ctrl+Shift+Z" << "" << deleted << -1.0 << 1;
        QTest::newRow("Ctrl+Y redoes")
            << QStringList{"sbDay", "miTaskUndo"} << "ListBox1" << "Ctrl+Y" << "" << three << 24.0 << 1;
    }
    void keysRunTheirCommands()
    {
        QFETCH(QStringList, before);
        QFETCH(QString, focus);
        QFETCH(QString, keys);
        QFETCH(QString, modal);
        QFETCH(QStringList, titles);
        QFETCH(double, hours);
        QFETCH(int, selected);
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        for (const QString& step : before) {
            if (auto* button = window->Panel1->findChild<QToolButton*>(step)) button->click();
            else window->findChild<QAction*>(step)->trigger();
        }
        window->findChild<QWidget*>(focus)->setFocus();
        QCOMPARE(FocusName(), focus);

        const TModalSeen seen = AnswerNextModal();
        Press(keys);

        QCOMPARE(*seen, modal);
        QCOMPARE(Titles(*window), titles);
        QCOMPARE(HoursMoved(*window), hours);
        QCOMPARE(SelectedRow(*window), selected);
        QVERIFY(!QApplication::activeModalWidget());
    }

    // "E", "-", "1h" and "1d" need a task: without a selected one they are
    // unavailable, as buttons and as keys, and come back with a selection.
    void commandsOnATaskNeedASelection()
    {
        const auto window = WindowOnThreeTasks(-1);
        QVERIFY(window);
        const QList<QToolButton*> needing = {window->sbEdit, window->sbDelete, window->sbHour, window->sbDay};
        for (QToolButton* button : needing) QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(window->sbNew->isEnabled() && window->sbOk->isEnabled());

        const auto before = Snapshot(*window);
        for (const char* keys : {"F2", "Del", "Ctrl+Shift+H", "Ctrl+Shift+D", "Return"}) {
            const TModalSeen seen = AnswerNextModal();
            Press(QString::fromLatin1(keys));
            QVERIFY2(seen->isEmpty(), keys);
        }
        // Nor does the handler open an editor whose input would be thrown away.
        const TModalSeen seen = AnswerNextModal();
        window->sbEditClick();
        QCoreApplication::processEvents();
        QVERIFY(seen->isEmpty());
        QCOMPARE(Snapshot(*window), before);

        Press(QStringLiteral("Space")); // selects the current task
        QCOMPARE(SelectedRow(*window), 0);
        for (QToolButton* button : needing) QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
        Press(QStringLiteral("Ctrl+Shift+D"));
        QCOMPARE(window->Program()->TaskAt(0)->DateTimeEnd(), EncodeDateTime({2026, 12, 15, 8, 21, 11, 0}));
    }

    // The list has the focus at start; Tab goes along the buttons that can
    // act and back to the list; Space or Enter presses the focused button.
    void tabGoesAlongTheButtonsAndSpaceOrEnterPressesThem()
    {
        WriteBytes(kTaskFile, FileText(kThreeTasks));
        const auto window = ShowMainWindow(FDir->path());
        QVERIFY(window);
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QCOMPARE(FocusName(), QStringLiteral("ListBox1"));

        QStringList visited;
        for (int i = 0; i < 7; ++i) {
            Press(QStringLiteral("Tab"));
            visited << FocusName();
        }
        QCOMPARE(visited, QStringList({"sbNew", "sbDelete", "sbEdit", "sbOk", "sbHour", "sbDay", "ListBox1"}));
        Press(QStringLiteral("Shift+Tab"));
        QCOMPARE(FocusName(), QStringLiteral("sbDay"));
        Press(QStringLiteral("Space"));
        Press(QStringLiteral("Shift+Tab"));
        QCOMPARE(FocusName(), QStringLiteral("sbHour"));
        Press(QStringLiteral("Return"));
        QCOMPARE(window->Program()->TaskAt(0)->DateTimeEnd(), EncodeDateTime({2026, 12, 15, 9, 21, 11, 0}));

        window->ListBox1->clearSelection(); // the buttons that need a task drop out
        window->ListBox1->setFocus();
        visited.clear();
        for (int i = 0; i < 3; ++i) {
            Press(QStringLiteral("Tab"));
            visited << FocusName();
        }
        QCOMPARE(visited, QStringList({"sbNew", "sbOk", "ListBox1"}));
    }

    // Alt takes the keyboard to the menu bar, the arrows go along it and
    // open a menu, and Enter chooses an item: here "Отменить" of the Task menu.
    void menusOpenByAltAndTheArrows()
    {
        const auto window = WindowOnThreeTasks(1);
        QVERIFY(window);
        window->sbDelete->click();
        Press(QStringLiteral("Alt"));
        for (int i = 0; i < 4; ++i) Press(QStringLiteral("Right"));
        Press(QStringLiteral("Down"));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu, window->miTask);
        QTRY_COMPARE(menu->activeAction(), menu->actions().first());
        QTest::keyClick(menu, Qt::Key_Up); // round to the last item: the reminders' settings
        QCOMPARE(menu->activeAction(), window->miTaskReminders);
        QTest::keyClick(menu, Qt::Key_Up); // over redo, which cannot act: nothing to redo yet
        QCOMPARE(menu->activeAction(), window->miTaskUndo);
        QTest::keyClick(menu, Qt::Key_Return);
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья"}));
    }

    // Several steps back and forth through the door, from the menu: each
    // step's task is selected, a deleted task comes back in its place, and
    // the items are there only while there is something to take back or
    // make again.
    void undoAndRedoWalkTheHistory()
    {
        const auto window = WindowOnThreeTasks(0);
        QVERIFY(window);
        const auto original = Snapshot(*window);
        QVERIFY(!window->miTaskUndo->isEnabled() && !window->miTaskRedo->isEnabled());

        window->sbHour->click();
        window->ListBox1->setCurrentIndex(Row(*window, 1));
        window->sbDelete->click();
        const auto changed = Snapshot(*window);
        QCOMPARE(Titles(*window), QStringList({"Первая", "Третья"}));
        QVERIFY(window->miTaskUndo->isEnabled() && !window->miTaskRedo->isEnabled());

        window->miTaskUndo->trigger();
        QCOMPARE(Titles(*window), QStringList({"Первая", "Вторая", "Третья"}));
        QCOMPARE(SelectedRow(*window), 1);
        window->miTaskUndo->trigger();
        QCOMPARE(Snapshot(*window), original);
        QCOMPARE(SelectedRow(*window), 0);
        QVERIFY(!window->miTaskUndo->isEnabled() && window->miTaskRedo->isEnabled());

        window->miTaskRedo->trigger();
        window->miTaskRedo->trigger();
        QCOMPARE(Snapshot(*window), changed);
        QVERIFY(window->miTaskUndo->isEnabled() && !window->miTaskRedo->isEnabled());
    }

    // The keys mean nothing else among Qt's standard keys: each is either
    // no standard key or the one it stands for here.
    void keysCollideWithNoOtherStandardKey()
    {
        const auto window = WindowOnThreeTasks(0);
        QVERIFY(window);
        const QMap<QString, QKeySequence::StandardKey> meant = {
            {"Ctrl+N", QKeySequence::New},          {"Del", QKeySequence::Delete},
            {"F1", QKeySequence::HelpContents},     {"Ctrl+Z", QKeySequence::Undo},
            {"Ctrl+Shift+Z", QKeySequence::Redo},   {"Ctrl+Y", QKeySequence::Redo},
        };
        QStringList ours;
        QList<QAction*> commands = {window->miAbout, window->miTaskUndo, window->miTaskRedo};
        for (QToolButton* button : window->Panel1->findChildren<QToolButton*>()) commands << button->defaultAction();
        for (QAction* command : commands)
            for (const QKeySequence& key : command->shortcuts()) ours << key.toString();
        QCOMPARE(ours.size(), 10);

        const QMetaEnum standard = QMetaEnum::fromType<QKeySequence::StandardKey>();
        QStringList collisions;
        for (int i = 0; i < standard.keyCount(); ++i) {
            const auto key = static_cast<QKeySequence::StandardKey>(standard.value(i));
            for (const QKeySequence& binding : QKeySequence::keyBindings(key)) {
                const QString text = binding.toString();
                if (ours.contains(text) && meant.value(text, QKeySequence::UnknownKey) != key)
                    collisions << text + QStringLiteral(" is ") + QString::fromLatin1(standard.key(i));
            }
        }
        QCOMPARE(collisions, QStringList());
    }

    // A screen reader names every control of the window; the list is
    // "Задания", and each row says its title (its name when it has none) and
    // describes its comment, start and end.
    void accessibleTreeNamesEveryControl()
    {
        const auto window = WindowOnThreeTasks(0);
        QVERIFY(window);
        TTaskListModel& tasks = *window->Program()->TaskModel();
        tasks.Add({u"n4", u"", u"", kClock, kClock + 1}, TChangeSource::User);
        tasks.Add({u"", u" ", u"", kClock, kClock}, TChangeSource::User);
        QCoreApplication::processEvents();

        QCOMPARE(UnnamedControls(window.get()), QStringList());
        QStringList lists, rows;
        for (const TAccessibleNode& node : AccessibleTree(window.get())) {
            if (node.Role == QAccessible::List) lists << node.Path.section(u'/', -1) + u'=' + node.Name;
            if (node.Role == QAccessible::ListItem) rows << node.Name + u'|' + node.Description;
        }
        QCOMPARE(lists, QStringList{"ListBox1=Задания"});
        QCOMPARE(rows, QStringList({
                           "Первая|c1\nНачало: 14.12.2026 07:21:11\nОкончание: 14.12.2026 08:21:11",
                           "Вторая|c2\nНачало: 15.12.2026 09:30:00\nОкончание: 16.12.2026",
                           "Третья|c3\nНачало: 17.12.2026 10:00:00\nОкончание: 17.12.2026 11:00:00",
                           "n4|Начало: 14.12.2026 07:21:11\nОкончание: 15.12.2026 07:21:11",
                           "Без заголовка|Начало: 14.12.2026 07:21:11\nОкончание: 14.12.2026 07:21:11",
                       }));
    }
};

QTEST_MAIN(MainWindowKeyboardQTest)
#include "unMainKeyboardQTest.moc"
