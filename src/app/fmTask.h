#pragma once
// The task editor: a modal dialog in which the user enters a new task or
// changes one. It never touches the task list; the caller copies its values
// into a task with StoreToTask when it closes with OK.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class TAITask;
class TDateTimePicker;

class TFormTask : public QDialog {
    Q_OBJECT
public:
    explicit TFormTask(QWidget* AOwner = nullptr);

    // Empty texts, start now, end an hour after now read again.
    void ClearForNew();
    // Shows ATask's values; nothing happens for none.
    void FillFromTask(const TAITask* ATask);
    // Copies the shown values into ATask; nothing happens for none.
    void StoreToTask(TAITask* ATask) const;

    // Closing the window, Escape and btCancel all answer Cancel.
    void reject() override;

    QLabel* lbName;
    QLabel* lbTitle;
    QLabel* lbComent;
    QLabel* lbDTStart;
    QLabel* lbDTEnd;
    QLineEdit* EditName;
    QLineEdit* EditTitle;
    QLineEdit* EditComent;
    TDateTimePicker* DateTimePickerStart;
    TDateTimePicker* DateTimePickerEnd;
    QPushButton* btOk;
    QPushButton* btCancel;

private:
    void DoCreate();
};
