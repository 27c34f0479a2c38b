#pragma once
// The main window: the toolbar, the task list and the main menu. It owns the
// one program object and loads the tasks when it is created. Its commands
// change the tasks through the task list's door; the list view follows the
// list's announcements row by row, and the saving side saves every change
// soon after it, and once more when the window closes (or, never closed,
// when it is destroyed). Every command has its keys (CommandKeys.h); those
// that act on the selected task are unavailable while none is selected.
// The window answers the reminders' notices: their postpone goes the way of
// "1h" and "1d", a click shows the task.
#include "app/CalendarJob.h"
#include "app/TaskSaving.h"
#include "app/zmProgramTasks.h"
#include "platform/DateTime.h"
#include "reminders/ReminderActions.h"
#include "reminders/ReminderSettings.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QListView;
class QMenu;
class QMenuBar;
class QToolButton;
class TIdentityReminderState;
class TNotificationClient;
class TTaskItemModel;
class TWindowSync;
class TTaskReminders;

class TfmMain : public QMainWindow, public IReminderActions {
    Q_OBJECT
public:
    explicit TfmMain(TProgramStart AStart = TProgramStart::FromProcess(), QWidget* AParent = nullptr);
    ~TfmMain() override;

    TZMProgramTasks* Program() const { return FProgram.get(); }
    TTaskSaving* Saving() const { return FSaving.get(); }
    // The session's last save, once the message loop has ended (the
    // destructor makes it when nobody did): where the tasks are, for the
    // process's exit code. Nothing is saved after it.
    TTasksKept FinishTasks() noexcept;
    // The sync's menu items, status line and timing.
    TWindowSync* Sync() const { return FSync; }
    // Where the tasks were at the exit's save, for the process's exit code.
    TTasksKept TasksKept() const { return FTasksKept; }

    // Shows the task list's titles in order again, keeping the selected line
    // and the scroll place. The commands need not call it: the view follows
    // every change of the list row by row.
    void RefreshList();

    // An import or export handed over by a later start on the command line:
    // run as the menu runs it, saved before the answer goes back, and logged.
    TCalendarJobResult RunHandedJob(const TCalendarJob& AJob);
    // A sync handed over the same way: the window's sync, now or the one under
    // way; AAnswer gets its exit code and line (SyncCommand's) once it ended
    // and the tasks are in their file.
    void RunHandedSync(std::function<void(int AExitCode, const QString& ALine)> AAnswer);
    // A notice's answers, by the task's key (a task gone changes nothing).
    void PostponeTask(TReminderKey AKey, TPostponeStep AStep) override;
    void ShowTask(TReminderKey AKey) override;
    // The reminders, for the tests to look at their timer; none after the end.
    const TTaskReminders* Reminders() const { return FReminders.get(); }

    QFrame* Panel1;
    QToolButton* sbNew;
    QToolButton* sbDelete;
    QToolButton* sbEdit;
    QToolButton* sbOk;
    QToolButton* sbHour;
    QToolButton* sbDay;
    QListView* ListBox1;
    QMenuBar* mmMain;
    QMenu* miCore;
    QAction* miCoreConnect;
    QAction* miCoreDisconnect;
    QMenu* miLog;
    QMenu* miKB;
    QMenu* miSource;
    QMenu* miTask;
    QAction* miTaskUndo; // after the design's items of the Task menu
    QAction* miTaskRedo;
    QAction* miTaskReminders;
    QAction* miTaskImport; // then the .ics file's import and export
    QAction* miTaskExport;
    QMenu* miQuestion;
    QMenu* miHelp;
    QAction* miAbout;

public slots:
    void sbNewClick();
    void sbDeleteClick();
    void sbEditClick();
    void sbOkClick();
    void sbHourClick();
    void sbDayClick();
    void miCoreConnectClick();
    void miCoreDisconnectClick();
    void miAboutClick();
    // Take back the last change of the task list, or make it again; the
    // task it touched is selected.
    void miTaskUndoClick();
    void miTaskRedoClick();
    // The reminders' settings dialog; what it keeps applies at once.
    void miTaskRemindersClick();
    // Asks for a .ics file, imports it or exports the tasks to it, and says
    // what was done.
    void miTaskImportClick();
    void miTaskExportClick();

protected:
    // The exit's save, while the window is still there to ask over; going
    // back to the window keeps it open.
    void closeEvent(QCloseEvent* AEvent) override;
    // Enter on a task edits it, as "E" does.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateToolbar();
    void CreateMenu();
    void DoCreate(TProgramStart AStart);
    void DoDestroy() noexcept;

    // The list box's selected line, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int AIndex);
    // The commands that need a task follow the selection; undo and redo
    // follow the history.
    void UpdateCommands();
    void WatchForCommands();
    void FollowCommand(QAction* ACommand);
    // Undo or redo through the door, then the row it touched is selected.
    void StepHistory(bool (TTaskListModel::*AStep)(TChangeSource));
    // "1h" and "1d", from the window or from a notice.
    void Postpone(int ARow, TPostponeStep AStep, TChangeSource ASource);
    // After the tasks are loaded: the notices of what starts while the program runs.
    void BeginReminders();
    void EndReminders() noexcept;
    // Before the exit's save: the last run goes into what is saved.
    void KeepReminderState();
    // When the selected line goes (a delete from here or elsewhere), the line
    // that takes its place is selected; none when it was the last, and then
    // the new last line is current, so the arrow keys go on from there. Set
    // up before the view sees the model, whose own choice it overrules.
    void KeepSelectionOverRemoval();
    // A double-click on a task edits it, as "E" does.
    void EditRow(int ARow);
    // Runs a menu command; an error it raises is shown, not passed on.
    void RunCommand(const std::function<void()>& ACommand);
    // The job on the tasks, and what it did in the log.
    TCalendarJobResult RunJob(const TCalendarJob& AJob);

    TProgramPtr<TZMProgramTasks> FProgram;
    TTaskItemModel* FTaskItems = nullptr; // the list view's model, let go of the task list before FProgram goes
    std::unique_ptr<TTaskSaving> FSaving; // ended before FProgram
    TWindowSync* FSync = nullptr;         // a child of the window, ended before FProgram
    std::unique_ptr<TIdentityReminderState> FReminderState;
    std::unique_ptr<TNotificationClient> FNotices;
    std::unique_ptr<TTaskReminders> FReminders; // watches the task list: ended before FProgram
    TReminderSettings FReminderSettings;
    TTasksKept FTasksKept = TTasksKept::InFile;
    bool FSavedAtClose = false;
    bool FFinished = false;
};
