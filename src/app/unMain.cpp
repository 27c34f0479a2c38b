/*
 * Builds the main window, a toolbar, a menu and a list view over the program's tasks, and turns
 * the user's commands into changes of the task list. The constructor makes the controls first,
 * then DoCreate loads the tasks and attaches the item model, saving, sync and reminders. Handlers
 * change the list through the task model, whose signals come back through the item model and set
 * which commands are available. Requests from notifications and from a later start of the program
 * reach the same task list, and reminders name a task by key because rows move. Closing saves in
 * closeEvent; FinishTasks saves on the ways out that had no close, and DoDestroy then releases
 * everything in a fixed order.
 */
#include "unMain.h"

#include "AppSettings.h"
#include "BringForward.h"
#include "IdentityReminderState.h"
#include "CommandKeys.h"
#include "FileDialog.h"
#include "MessageBox.h"
#include "ModalResult.h"
#include "SpeedButton.h"
#include "RemindersDialog.h"
#include "TaskItemModel.h"
#include "SyncCommand.h"
#include "WindowSync.h"
#include "TaskReminders.h"
#include "fmTask.h"
#include "unAbout.h"
#include "platform/AnsiText.h"
#include "reminders/NotificationClient.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFrame>
#include <QKeyEvent>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace {

// One toolbar button as data. The member pointers let a single loop create the button, store it in
// its TfmMain field and connect its handler, so a new button needs a row here and no further code
// in CreateToolbar.
struct TSpeedButtonDesign {
    QToolButton* TfmMain::*Field;
    // Read as Latin-1, so it keeps to ASCII; Caption and Hint are read as UTF-8 and may be
    // Russian.
    const char* Name;
    int Left;
    const char* Caption;
    const char* Hint;
    void (TfmMain::*Handler)();
    TCommandKeys Keys;
    bool NeedsTask; // unavailable while no task is selected
};

// The order of the rows is also the Tab order. Buttons are 25 wide: a step of 24 makes neighbours
// share one pixel of border, while a step of 32 leaves a gap between groups, as from sbDelete (24
// to 49) to sbEdit at 56.
const TSpeedButtonDesign kSpeedButtons[] = {
    {&TfmMain::sbNew, "sbNew", 0, "+", "Добавить задание", &TfmMain::sbNewClick, kNewKeys, false},
    {&TfmMain::sbDelete, "sbDelete", 24, "-", "Удалить задание", &TfmMain::sbDeleteClick, kDeleteKeys, true},
    {&TfmMain::sbEdit, "sbEdit", 56, "E", "Редактировать задание", &TfmMain::sbEditClick, kEditKeys, true},
    {&TfmMain::sbOk, "sbOk", 88, "Ok", "Задание решено", &TfmMain::sbOkClick, {"", ""}, false},
    {&TfmMain::sbHour, "sbHour", 112, "1h", "Отложить на 1 час", &TfmMain::sbHourClick, kHourKeys, true},
    {&TfmMain::sbDay, "sbDay", 136, "1d", "Отложить на 1 день", &TfmMain::sbDayClick, kDayKeys, true},
};

// The text may list several shortcuts for one action. An empty text leaves the action without
// keys, as for sbOk; the pointer itself must not be null, since its first character is read.
void BindKeys(QAction* AAction, const TCommandKeys& AKeys)
{
    if (*AKeys.Shortcuts) AAction->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(AKeys.Shortcuts)));
}

// The menu and the action that stands for it in the bar get the same object name, so a search by
// name finds either one.
QMenu* AddMenu(QMenuBar* ABar, const char* AName, const char* ACaption)
{
    QMenu* menu = ABar->addMenu(QString::fromUtf8(ACaption));
    menu->setObjectName(QString::fromLatin1(AName));
    menu->menuAction()->setObjectName(QString::fromLatin1(AName));
    return menu;
}

QAction* AddItem(QMenu* AMenu, const char* AName, const char* ACaption)
{
    QAction* item = AMenu->addAction(QString::fromUtf8(ACaption));
    item->setObjectName(QString::fromLatin1(AName));
    return item;
}

// A TDateTime counts in days, so a day is 1.0 and an hour a fraction of it. A step other than Hour
// is taken as a day.
TDateTime DaysOf(TPostponeStep AStep)
{
    return AStep == TPostponeStep::Hour ? OneHour : 1.0;
}

// Items of the menus that have no handler: (name, caption), "-" a separator.
void AddItems(QMenu* AMenu, std::initializer_list<std::pair<const char*, const char*>> AItems)
{
    for (const auto& [name, caption] : AItems) {
        if (std::string_view(name) == "-") AMenu->addSeparator();
        else AddItem(AMenu, name, caption);
    }
}

} // namespace

TfmMain::TfmMain(TProgramStart AStart, QWidget* AParent) : QMainWindow(AParent)
{
    setObjectName(QStringLiteral("fmMain"));
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(client);

    // Needs the central widget set above, because Panel1 is created as its child.
    CreateToolbar();
    layout->addWidget(Panel1);
    ListBox1 = new QListView(client);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setAccessibleName(QStringLiteral("Задания"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One line per task: with every line as high as the first, a long list
    // is laid out without asking each line for its size.
    ListBox1->setUniformItemSizes(true);
    // Lets eventFilter see Return and Enter before the list view handles them.
    ListBox1->installEventFilter(this);
    connect(ListBox1, &QListView::doubleClicked, this, [this](const QModelIndex& AIndex) { EditRow(AIndex.row()); });
    layout->addWidget(ListBox1);
    // Tab goes along the buttons as they stand, then to the list.
    QWidget* previous = nullptr;
    // Chains the buttons pairwise in table order; after the loop, previous is the last button and
    // the list is hung behind it.
    for (const TSpeedButtonDesign& design : kSpeedButtons) {
        if (previous) QWidget::setTabOrder(previous, this->*design.Field);
        previous = this->*design.Field;
    }
    QWidget::setTabOrder(previous, ListBox1);
    // Comes before the resize below, which adds the menu bar's height to the client height of 261.
    CreateMenu();

    // The client area excludes the menu bar, as the window's frame does.
    resize(310, 261 + mmMain->sizeHint().height());
    // Last, because it fills, selects in and focuses controls that must all exist by now.
    DoCreate(std::move(AStart));
}

TfmMain::~TfmMain()
{
    // Runs while the child widgets still exist: the base class deletes them only after this body,
    // and DoDestroy still uses ListBox1 and FTaskItems.
    DoDestroy();
}

void TfmMain::CreateToolbar()
{
    Panel1 = new QFrame(centralWidget());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setFixedHeight(25);
    for (const TSpeedButtonDesign& design : kSpeedButtons) {
        // Owned by the window, not by the button. Keys, the button, a double click and Enter in
        // the list all go through such an action, so disabling it stops every one of them.
        auto* command = new QAction(QString::fromUtf8(design.Caption), this);
        BindKeys(command, design.Keys);
        connect(command, &QAction::triggered, this, design.Handler);
        FollowCommand(command);
        auto* button = new TSpeedButton(command, QString::fromUtf8(design.Hint),
                                        QString::fromStdString(ShownKeys(design.Keys)), Panel1);
        button->setObjectName(QString::fromLatin1(design.Name));
        button->setGeometry(design.Left, 0, 25, 25);
        this->*design.Field = button;
    }
}

void TfmMain::CreateMenu()
{
    mmMain = new QMenuBar(this);
    mmMain->setObjectName(QStringLiteral("mmMain"));
    setMenuBar(mmMain);

    // The English captions of this menu and its two items are replaced in DoCreate.
    miCore = AddMenu(mmMain, "miCore", "Core");
    miCoreConnect = AddItem(miCore, "miCoreConnect", "Connect");
    miCoreDisconnect = AddItem(miCore, "miCoreDisconnect", "Disconnect");
    miLog = AddMenu(mmMain, "miLog", "Log");
    AddItems(miLog, {{"miLogConnect", "Connect"}, {"miLogDisconnect", "Disconnect"}});
    miKB = AddMenu(mmMain, "miKB", "KB");
    AddItems(miKB, {{"miKBConnect", "Connect"}, {"miKBDisconnect", "Disconnect"}});
    miSource = AddMenu(mmMain, "miSource", "Source");
    AddItems(miSource, {{"miSourceOpen", "Open"}, {"miSourceClose", "Close"}});
    miTask = AddMenu(mmMain, "miTask", "Task");
    AddItems(miTask, {{"miTaskNew", "New"}, {"miTaskEdit", "Edit"}, {"-", ""}, {"miTaskRun", "Run"},
                      {"miTaskStop", "Stop"}, {"-", ""}, {"miTaskResult", "Result"}});
    miTask->addSeparator();
    miTaskUndo = AddItem(miTask, "miTaskUndo", "Отменить");
    miTaskRedo = AddItem(miTask, "miTaskRedo", "Повторить");
    miTask->addSeparator();
    miTaskReminders = AddItem(miTask, "miTaskReminders", "Напоминания…");
    miTask->addSeparator();
    miTaskImport = AddItem(miTask, "miTaskImport", "Импорт из iCalendar…");
    miTaskExport = AddItem(miTask, "miTaskExport", "Экспорт в iCalendar…");
    miQuestion = AddMenu(mmMain, "miQuestion", "Question");
    AddItems(miQuestion, {{"miQuestionNew", "New"}, {"miQuestionEdit", "Edit"}, {"-", ""},
                          {"miQuestionRun", "Run"}, {"miQuestionStop", "Stop"}, {"-", ""},
                          {"miQuestionResult", "Result"}});
    miHelp = AddMenu(mmMain, "miHelp", "?");
    miAbout = AddItem(miHelp, "miAbout", "About");
    BindKeys(miAbout, kAboutKeys);
    BindKeys(miTaskUndo, kUndoKeys);
    BindKeys(miTaskRedo, kRedoKeys);

    connect(miCoreConnect, &QAction::triggered, this, &TfmMain::miCoreConnectClick);
    connect(miCoreDisconnect, &QAction::triggered, this, &TfmMain::miCoreDisconnectClick);
    connect(miAbout, &QAction::triggered, this, &TfmMain::miAboutClick);
    connect(miTaskUndo, &QAction::triggered, this, &TfmMain::miTaskUndoClick);
    connect(miTaskRedo, &QAction::triggered, this, &TfmMain::miTaskRedoClick);
    connect(miTaskReminders, &QAction::triggered, this, &TfmMain::miTaskRemindersClick);
    connect(miTaskImport, &QAction::triggered, this, &TfmMain::miTaskImportClick);
    connect(miTaskExport, &QAction::triggered, this, &TfmMain::miTaskExportClick);
    // These three can change the list or its history, so the state of undo and redo is looked at
    // again after them.
    FollowCommand(miTaskUndo);
    FollowCommand(miTaskRedo);
    FollowCommand(miTaskImport);
}

// The order matters: the program exists before the item model that shows its list, the tasks are
// loaded before a row is selected, and saving, sync and reminders start on a list that is already
// filled.
void TfmMain::DoCreate(TProgramStart AStart)
{
    setWindowTitle(QStringLiteral("Управление заданиями"));
    miCore->setTitle(QStringLiteral("Ядро"));
    miCoreConnect->setText(QStringLiteral("Соединиться"));
    miCoreDisconnect->setText(QStringLiteral("Разъединиться"));
    FProgram = TProgram::Create<TZMProgramTasks>(std::move(AStart));
    FTaskItems = new TTaskItemModel(*FProgram->TaskModel(), this);
    KeepSelectionOverRemoval(); // before the view's own handling of a removal
    ListBox1->setModel(FTaskItems);
    FProgram->Init();
    FProgram->LoadTasks();
    RefreshList();
    // Only after setModel, which gives the view the selection model watched here. It also stands
    // before the first selection, so selecting row 0 enables the commands that need a task.
    WatchForCommands();
    SetItemIndex(0); // none in an empty list
    ListBox1->setFocus();
    FSaving = std::make_unique<TTaskSaving>(*FProgram, this);
    // A program without identities runs without sync, and BeginReminders then leaves the reminders
    // out too.
    if (FProgram->Identities()) {
        // Beside the design's items, before undo and redo.
        const QList<QAction*> items = miTask->actions();
        const qsizetype undo = items.indexOf(miTaskUndo);
        // Undo is item 8 of the menu (seven items from the table, then a separator), so this
        // passes item 7, the separator in front of it. With nothing before undo, or undo not found
        // (-1), null is passed.
        FSync = new TWindowSync(*this, *FProgram, *miTask, undo > 0 ? items[undo - 1] : nullptr);
    }
    BeginReminders();
    // Told once the window is up, in one box.
    QTimer::singleShot(0, this, [this] { FSaving->TellLoadReport(); });
}

void TfmMain::closeEvent(QCloseEvent* AEvent)
{
    TTasksKept kept = TTasksKept::InFile;
    try {
        // Before the save, so that the reminder state goes to disk with the tasks.
        KeepReminderState();
        if (FSaving) kept = FSaving->SaveForExit();
    } catch (const std::exception& error) {
        qWarning("Tasks not saved: %s", error.what());
        // A failure by exception does not hold the window open: it closes, and the result tells
        // main to end with a failure code.
        kept = TTasksKept::Nowhere;
    }
    // Returns before the fields below are set, so the session goes on unchanged and the next close
    // saves afresh.
    if (kept == TTasksKept::StayOpen) {
        AEvent->ignore();
        return;
    }
    FTasksKept = kept;
    // Tells FinishTasks that the exit save is done and needs repeating only if something is
    // unsaved again.
    FSavedAtClose = true;
    EndReminders();
    QMainWindow::closeEvent(AEvent);
}

bool TfmMain::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == ListBox1 && AEvent->type() == QEvent::KeyPress && ItemIndex() >= 0) {
        const auto* key = static_cast<QKeyEvent*>(AEvent);
        // The Enter key of the number pad carries KeypadModifier, so that one is masked out.
        // Ctrl+Enter and the like still go to the view.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        if (plain && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // A disabled action ignores trigger, so the availability set by UpdateCommands holds
            // here too.
            sbEdit->defaultAction()->trigger();
            return true;
        }
    }
    return QMainWindow::eventFilter(AWatched, AEvent);
}

void TfmMain::EditRow(int ARow)
{
    SetItemIndex(ARow);
    sbEdit->defaultAction()->trigger();
}

// May be called more than once: the first call does the work and later ones return the stored
// result. After a normal close with nothing left unsaved, it returns what closeEvent found.
TTasksKept TfmMain::FinishTasks() noexcept
{
    if (std::exchange(FFinished, true)) return FTasksKept;
    // Cannot pass a failure on (the destructor calls it): it is reported.
    try {
        if (!FSavedAtClose) KeepReminderState();
        // Saves when there was no close, or when changes arrived between the close and this call.
        if (FSaving && (!FSavedAtClose || FSaving->Unsaved())) FTasksKept = FSaving->SaveForExit(false);
        else if (!FSaving && FProgram) (void)FProgram->SaveTasks(); // a failure is in the log and the emergency copy
    } catch (const std::exception& error) {
        qWarning("Tasks not saved: %s", error.what());
    }
    return FTasksKept;
}

// Takes things down from the users to the used: sync, reminders, notices, reminder state, saving,
// and the program last. Moving FProgram up would leave the others with references to a list that
// is gone.
void TfmMain::DoDestroy() noexcept
{
    (void)FinishTasks();
    try {
        delete FSync; // stops syncing before the tasks and their saving go
        FSync = nullptr;
        EndReminders();
        FReminders.reset(); // stops watching the list before it goes
        FNotices.reset();
        FReminderState.reset();
        FSaving.reset();
        // The commands stop following the list before the window's parts go.
        if (FTaskItems) FTaskItems->disconnect(this);
        // The view has no selection model until a model was set, hence the test.
        if (QItemSelectionModel* selection = ListBox1->selectionModel()) selection->disconnect(this);
        // FTaskItems is a child of the window and outlives FProgram, so it has to let go of the
        // list before the list is deleted.
        if (FTaskItems) FTaskItems->Detach();
        FProgram.reset();
    } catch (const std::exception& error) {
        qWarning("Program object not released: %s", error.what());
    }
}

// The selected row, or -1 for none. It asks for the selection and not the current index, because
// KeepSelectionOverRemoval can leave a current row that is not selected.
int TfmMain::ItemIndex() const
{
    const QModelIndexList rows = ListBox1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// An index outside the list, such as -1 or the row count, clears both the selection and the
// current row. An index inside it selects that row and makes it current.
void TfmMain::SetItemIndex(int AIndex)
{
    if (AIndex >= 0 && AIndex < FTaskItems->rowCount()) {
        ListBox1->setCurrentIndex(FTaskItems->index(AIndex));
    } else {
        ListBox1->clearSelection();
        ListBox1->setCurrentIndex({});
    }
}

// Sets availability from the present state alone, so it may run at any time and any number of
// times. Without a program, undo and redo are off.
void TfmMain::UpdateCommands()
{
    const bool selected = ItemIndex() >= 0;
    for (const TSpeedButtonDesign& design : kSpeedButtons)
        if (design.NeedsTask) (this->*design.Field)->defaultAction()->setEnabled(selected);
    const TTaskListModel* tasks = FProgram ? FProgram->TaskModel() : nullptr;
    miTaskUndo->setEnabled(tasks && tasks->CanUndo());
    miTaskRedo->setEnabled(tasks && tasks->CanRedo());
}

void TfmMain::WatchForCommands()
{
    connect(ListBox1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfmMain::UpdateCommands);
    // Every change of the list is one of these. The list records a change
    // in its history after announcing it, so undo and redo are looked at
    // again once the change is through.
    const auto changed = [this] {
        // Once at once for the selection, then once more from the event loop, when the history has
        // caught up.
        UpdateCommands();
        QMetaObject::invokeMethod(this, &TfmMain::UpdateCommands, Qt::QueuedConnection);
    };
    connect(FTaskItems, &QAbstractItemModel::rowsInserted, this, changed);
    connect(FTaskItems, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(FTaskItems, &QAbstractItemModel::dataChanged, this, changed);
    connect(FTaskItems, &QAbstractItemModel::modelReset, this, changed);
    UpdateCommands();
}

// Call it after connecting the command's own handler: Qt runs slots in the order they were
// connected, and this one has to see the handler's result.
void TfmMain::FollowCommand(QAction* ACommand)
{
    // After the command's handler: a key pressed right after it finds undo ready.
    connect(ACommand, &QAction::triggered, this, &TfmMain::UpdateCommands);
}

// When the selected row is removed, the row that moves into its place is selected. With rows 0 to
// 4 and row 2 selected, removing row 2 selects the new row 2, formerly row 3. Removing a selected
// last row leaves nothing selected.
void TfmMain::KeepSelectionOverRemoval()
{
    // Shared by the two handlers, which live on after this method has returned; it carries the row
    // from before the removal to after it.
    auto replacing = std::make_shared<int>(-1);
    connect(FTaskItems, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, replacing](const QModelIndex&, int AFirst, int ALast) {
                // Read before the rows go. If the view's handling ran first, it could already have
                // moved the selection, and this would answer the wrong row.
                const int selected = ItemIndex();
                *replacing = selected >= AFirst && selected <= ALast ? AFirst : -1;
            });
    connect(FTaskItems, &QAbstractItemModel::rowsRemoved, this, [this, replacing] {
        const int row = std::exchange(*replacing, -1);
        if (row < 0) return;
        SetItemIndex(row);
        const int rows = FTaskItems->rowCount();
        // With five rows and row 4 removed, SetItemIndex(4) has cleared everything. Row 3 then
        // becomes current without being selected, so the arrow keys start from there while the
        // task commands stay off.
        if (row >= rows && rows > 0)
            ListBox1->selectionModel()->setCurrentIndex(FTaskItems->index(rows - 1), QItemSelectionModel::NoUpdate);
    });
}

void TfmMain::RefreshList()
{
    // The view keeps no text of its own: the lines in sight ask the list again.
    ListBox1->viewport()->update();
}

void TfmMain::sbNewClick()
{
    // The form has a parent, yet the pointer deletes it on every way out; a deleted child removes
    // itself from its parent.
    const auto form = std::make_unique<TFormTask>(this);
    form->ClearForNew();
    if (form->exec() != mrOk) return;
    FProgram->TaskModel()->Add(form->StoredFields(), TChangeSource::User);
}

void TfmMain::sbDeleteClick()
{
    FProgram->DeleteTask(ItemIndex());
}

void TfmMain::sbEditClick()
{
    TTaskListModel& tasks = *FProgram->TaskModel();
    // The task is known by its key: while the editor is open, other changes
    // (a sync, a reminder) may move its row.
    const TTaskKey key = tasks.KeyAt(ItemIndex());
    // Without a task the editor would take input only to drop it.
    if (key == 0) return;
    const auto form = std::make_unique<TFormTask>(this);
    // The pointer returned by Find lives until the end of this statement, long enough for the form
    // to copy the values.
    form->FillFromTask(tasks.Find(key).get());
    if (form->exec() != mrOk) return;
    // The row is looked up again after the dialog, as the one from before it may now hold another
    // task.
    tasks.Edit(tasks.IndexOf(key), form->StoredFields(), TChangeSource::User);
}

void TfmMain::sbOkClick()
{
}

// Shared by the toolbar and the reminders; ASource tells the list which of them asked.
void TfmMain::Postpone(int ARow, TPostponeStep AStep, TChangeSource ASource)
{
    FProgram->TaskModel()->Postpone(ARow, DaysOf(AStep), ASource);
}

void TfmMain::sbHourClick()
{
    Postpone(ItemIndex(), TPostponeStep::Hour, TChangeSource::User);
}

void TfmMain::sbDayClick()
{
    Postpone(ItemIndex(), TPostponeStep::Day, TChangeSource::User);
}

void TfmMain::PostponeTask(TReminderKey AKey, TPostponeStep AStep)
{
    const TTaskListModel* tasks = FProgram ? FProgram->TaskModel() : nullptr;
    if (!tasks) return;
    // A notification can outlast its task. A key no longer in the list gives a negative row, and
    // the request is dropped.
    if (const int row = tasks->IndexOf(AKey); row >= 0) Postpone(row, AStep, TChangeSource::Reminder);
}

void TfmMain::ShowTask(TReminderKey AKey)
{
    // The window comes forward even when the task is gone; only selecting and scrolling need the
    // row.
    BringForward(this);
    const TTaskListModel* tasks = FProgram ? FProgram->TaskModel() : nullptr;
    const int row = tasks ? tasks->IndexOf(AKey) : -1;
    if (row < 0) return;
    SetItemIndex(row);
    ListBox1->scrollTo(FTaskItems->index(row));
}

void TfmMain::BeginReminders()
{
    const QSettings settings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    // Read before the test for identities, because the reminders dialog shows and changes these
    // settings even when no reminders run.
    FReminderSettings = ReadReminderSettings(settings);
    TTaskIdentities* identities = FProgram->Identities();
    if (!identities) return;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    FReminderState = std::make_unique<TIdentityReminderState>(*identities);
    FNotices = std::make_unique<TNotificationClient>(bus, *this);
    // Holds on to the notices and the state made just above, which is why DoDestroy releases it
    // before them.
    FReminders = std::make_unique<TTaskReminders>(*FProgram->TaskModel(), *FNotices, *FReminderState);
    FReminders->Begin(FReminderSettings, bus.isConnected());
}

// A normal close comes here twice, from closeEvent and from DoDestroy, so ending has to bear
// repetition.
void TfmMain::EndReminders() noexcept
{
    if (FReminders) FReminders->End();
}

void TfmMain::KeepReminderState()
{
    // A task file that was not read leaves its side file as it is: keeping
    // the state would only ask for a save that cannot come.
    if (!FProgram || FProgram->LoadReport().Errno) return;
    // The run is noted first so that Keep, next, includes it.
    if (FReminders) FReminders->NoteRun();
    if (FReminderState) FReminderState->Keep();
}

void TfmMain::miTaskRemindersClick()
{
    const auto dialog = std::make_unique<TRemindersDialog>(FReminderSettings, this);
    if (dialog->exec() != QDialog::Accepted) return;
    FReminderSettings = dialog->Values();
    const QString failure =
        SaveReminderSettings(FReminderSettings, QCoreApplication::applicationFilePath().toStdString());
    // Applied even if saving failed: the new values then hold for this session, and the user is
    // told afterwards that they were not stored.
    if (FReminders) FReminders->Apply(FReminderSettings);
    if (!failure.isEmpty()) TMessageBox::Tell(this, QMessageBox::Warning, windowTitle(), failure);
}

void TfmMain::miCoreConnectClick()
{
    RunCommand([this] { FProgram->Connect(); });
}

void TfmMain::miCoreDisconnectClick()
{
    RunCommand([this] { FProgram->Disconnect(); });
}

namespace {

// Two semicolons separate the filters of a Qt file dialog.
const QString kCalendarFilter = QStringLiteral("iCalendar (*.ics);;Все файлы (*)");

std::string AbsolutePath(const QString& APath)
{
    return FullPath(APath.toStdString());
}

} // namespace

void TfmMain::miTaskImportClick()
{
    const QString path = TFileDialog::Open(this, QStringLiteral("Импорт из iCalendar"), kCalendarFilter);
    // An empty path means the user cancelled, and nothing is run or reported.
    if (path.isEmpty()) return;
    const TCalendarJobResult result = RunJob({TCalendarJobKind::Import, AbsolutePath(path)});
    TMessageBox::Tell(this, result.ExitCode == CalendarExit::Done ? QMessageBox::Information : QMessageBox::Warning,
                      windowTitle(), QString::fromStdString(result.Line));
}

void TfmMain::miTaskExportClick()
{
    const QString path =
        TFileDialog::Save(this, QStringLiteral("Экспорт в iCalendar"), kCalendarFilter, QStringLiteral("ics"));
    if (path.isEmpty()) return;
    const TCalendarJobResult result = RunJob({TCalendarJobKind::Export, AbsolutePath(path)});
    TMessageBox::Tell(this, result.ExitCode == CalendarExit::Done ? QMessageBox::Information : QMessageBox::Warning,
                      windowTitle(), QString::fromStdString(result.Line));
}

// An exception from the job becomes an ordinary result with TasksFailed, the error's text and no
// change, so callers have one form of outcome to show or pass on.
TCalendarJobResult TfmMain::RunJob(const TCalendarJob& AJob)
{
    TCalendarJobResult result;
    try {
        result = RunCalendarJob(*FProgram, AJob);
    } catch (const std::exception& error) {
        result = {CalendarExit::TasksFailed, error.what(), false};
    }
    // The line goes in as an argument of "%s", so a percent sign in a file name or message is not
    // taken as a format.
    FProgram->Log(lgGeneral, result.ExitCode == CalendarExit::Done ? ltInformation : ltWarning, WideToAnsi(u"%s"),
                  {Utf8ToWide(result.Line)});
    return result;
}

// Runs a job for a later start of the program. Unlike the menu commands it saves at once and shows
// no box; the save's outcome is noted in the result that goes back.
TCalendarJobResult TfmMain::RunHandedJob(const TCalendarJob& AJob)
{
    TCalendarJobResult result = RunJob(AJob);
    // The later start answers once the tasks are in their file.
    if (result.Changed && FSaving) NoteCalendarSave(*FProgram, FSaving->SaveNow(), result);
    return result;
}

// Answers through AAnswer, either right here when no sync can be started or later, when the sync
// has finished.
void TfmMain::RunHandedSync(std::function<void(int AExitCode, const QString& ALine)> AAnswer)
{
    const QString notSetUp = QStringLiteral("синхронизация в окне программы не настроена "
                                            "(Task → Настройки синхронизации…)");
    // Captures the callback and the text by value, because it can run after this method has
    // returned.
    const auto done = [this, AAnswer, notSetUp](const std::optional<TSyncReport>& AReport, const QString& AHost) {
        // A sync that ends without a report gets the same answer as one that was never set up.
        if (!AReport) return AAnswer(SyncExit::NotSetUp, notSetUp);
        TCalendarJobResult result{SyncExitCode(*AReport), DescribeSyncReport(*AReport, AHost).toStdString(), false};
        // The later start answers once the sync's changes are in the files.
        if (FSaving && (FSaving->Unsaved() || FSaving->SideUnsaved()))
            NoteCalendarSave(*FProgram, FSaving->SaveNow(), result);
        FProgram->Log(lgGeneral, result.ExitCode == SyncExit::Done ? ltInformation : ltWarning,
                      WideToAnsi(u"Синхронизация по запросу командной строки: %s"), {Utf8ToWide(result.Line)});
        AAnswer(result.ExitCode, QString::fromStdString(result.Line));
    };
    if (!FSync || !FSync->SyncFor(done)) AAnswer(SyncExit::NotSetUp, notSetUp);
}

void TfmMain::RunCommand(const std::function<void()>& ACommand)
{
    // An error must not leave a handler into the event loop: the user is told.
    try {
        ACommand();
    } catch (const std::exception& error) {
        TMessageBox::Tell(this, QMessageBox::Critical, windowTitle(), QString::fromUtf8(error.what()));
    }
}

void TfmMain::miAboutClick()
{
    ShowAboutBox(this);
}

void TfmMain::miTaskUndoClick()
{
    StepHistory(&TTaskListModel::Undo);
}

void TfmMain::miTaskRedoClick()
{
    StepHistory(&TTaskListModel::Redo);
}

// Takes one step through the history and then selects the task it touched, learning the row from
// the item model's signals. Undoing the deletion of row 3 announces an insertion at 3, so row 3 is
// selected and scrolled into view.
void TfmMain::StepHistory(bool (TTaskListModel::*AStep)(TChangeSource))
{
    int touched = -1;
    {
        // The handlers write to the local variable touched, so they must not outlive this call;
        // destroying the object at the closing brace disconnects them.
        const QObject watching; // ends the watch with the step
        const auto note = [&touched](int ARow) {
            // Keeps only the first row announced, should one step change several.
            if (touched < 0) touched = ARow;
        };
        connect(FTaskItems, &QAbstractItemModel::rowsInserted, &watching,
                [note](const QModelIndex&, int AFirst, int) { note(AFirst); });
        connect(FTaskItems, &QAbstractItemModel::dataChanged, &watching,
                [note](const QModelIndex& AFirst) { note(AFirst.row()); });
        (FProgram->TaskModel()->*AStep)(TChangeSource::User);
    }
    // Removals are not watched. Undoing an added task leaves touched at -1, and the selection
    // stays as KeepSelectionOverRemoval left it.
    if (touched < 0) return;
    SetItemIndex(touched);
    ListBox1->scrollTo(FTaskItems->index(touched));
}
