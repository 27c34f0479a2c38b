#pragma once
// The main window: the toolbar, the task list box and the main menu. It owns
// the one program object, loads the tasks when it is created and saves them
// when it is destroyed.
#include "app/zmProgramTasks.h"
#include "platform/DateTime.h"

#include <QMainWindow>

#include <functional>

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
    // Runs a menu command; an error it raises is shown, not passed on.
    void RunCommand(const std::function<void()>& ACommand);

    TProgramPtr<TZMProgramTasks> FProgram;
};
