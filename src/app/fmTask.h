#pragma once
// The task editor: a modal dialog in which the user enters a new task or
// changes one. It never touches the task list; the caller takes its values
// (StoredFields) to the list's door when it closes with OK.
#include "frames/TaskFields.h"

#include <QDialog>

#include <array>
#include <string>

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
    // The shown values. A text the user did not change goes back exactly as
    // FillFromTask took it.
    TTaskFields StoredFields() const;
    // Copies them into ATask; nothing happens for none.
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

public slots:
    // Closes with OK, after the user agreed to lose what the task file's code
    // page cannot hold; answering No returns to the editor, texts kept.
    void btOkClick();

private:
    void DoCreate();
    // Moves the edit boxes, pickers and buttons right of the widest label
    // (never left of their designed place); the window grows by as much.
    void FitLabels();

    // A task's text and the form its edit box showed it in.
    struct THeldText {
        std::u16string Text;
        QString Shown;
    };
    std::array<QLineEdit*, 3> TextEdits() const { return {EditName, EditTitle, EditComent}; }
    void ShowText(std::size_t AIndex, const std::u16string& AText);
    std::u16string StoredText(std::size_t AIndex) const;
    bool Changed(std::size_t AIndex) const;

    std::array<THeldText, 3> FHeld; // by TextEdits' order
};
