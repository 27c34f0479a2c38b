#pragma once
// The main window: the toolbar, the task list box and the main menu. It owns
// the one program object, loads the tasks when it is created, saves every
// confirmed change soon after it, and saves once more when it closes (or,
// never closed, when it is destroyed).
#include "app/TaskSaving.h"
#include "app/zmProgramTasks.h"
#include "platform/DateTime.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QFrame;
class QListWidget;
class QMenu;
class QMenuBar;
class QToolButton;

class TfmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmMain(TProgramStart AStart = TProgramStart::FromProcess(), QWidget* AParent = nullptr);
    ~TfmMain() override;

    TZMProgramTasks* Program() const { return FProgram.get(); }
    TTaskSaving* Saving() const { return FSaving.get(); }
    // Where the tasks were at the exit's save, for the process's exit code.
    TTasksKept TasksKept() const { return FTasksKept; }

    // Rebuilds the list box from the task list, keeping the selected line.
    void RefreshList();

    QFrame* Panel1;
    QToolButton* sbNew;
    QToolButton* sbDelete;
    QToolButton* sbEdit;
    QToolButton* sbOk;
    QToolButton* sbHour;
    QToolButton* sbDay;
    QListWidget* ListBox1;
    QMenuBar* mmMain;
    QMenu* miCore;
    QAction* miCoreConnect;
    QAction* miCoreDisconnect;
    QMenu* miLog;
    QMenu* miKB;
    QMenu* miSource;
    QMenu* miTask;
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

protected:
    // The exit's save, while the window is still there to ask over; going
    // back to the window keeps it open.
    void closeEvent(QCloseEvent* AEvent) override;
    // Enter on a task edits it, as "E" does; Delete deletes it, as "-" does.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void CreateToolbar();
    void CreateMenu();
    void DoCreate(TProgramStart AStart);
    void DoDestroy() noexcept;

    // The list box's selected line, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int AIndex);
    // The task at the selected line, or none.
    ComPtr<TAITask> SelectedTask() const;
    void Postpone(TDateTime ADays);
    // A double-click on a task edits it, as "E" does.
    void EditRow(int ARow);
    // Runs a menu command; an error it raises is shown, not passed on.
    void RunCommand(const std::function<void()>& ACommand);
    void TasksChanged();

    TProgramPtr<TZMProgramTasks> FProgram;
    std::unique_ptr<TTaskSaving> FSaving; // ended before FProgram
    TTasksKept FTasksKept = TTasksKept::InFile;
    bool FSavedAtClose = false;
};
