#pragma once
// Messages the user must see while a window is up: a modal message box over
// the parent. Tests answer boxes in advance and read what was shown, so a box
// never waits for a person in a test (the "next answer" hook).
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <initializer_list>

class TMessageBox {
public:
    using TButton = QMessageBox::StandardButton;
    using TButtons = QMessageBox::StandardButtons;

    // Shows the box modally and answers the button pressed; closing the box
    // answers AEscape.
    static TButton Ask(QWidget* AParent, QMessageBox::Icon AIcon, const QString& ATitle, const QString& AText,
                       TButtons AButtons, TButton ADefault, TButton AEscape);
    // An information, warning or error box with Ok only.
    static void Tell(QWidget* AParent, QMessageBox::Icon AIcon, const QString& ATitle, const QString& AText);

    // Once the session ends with nobody to answer (a shutdown signal), boxes
    // are no longer shown: each answers its escape button at once. What they
    // would have said must reach the log by other means.
    static void SetNobodyToAsk(bool AOn);
    static bool NobodyToAsk();

    // --- test hooks --------------------------------------------------------
    // From now on boxes are recorded instead of shown: each answers the next
    // queued answer, or its default button when none is queued.
    static void RecordOnly(bool AOn);
    static void SetNextAnswers(std::initializer_list<TButton> AAnswers);
    // The texts of the boxes answered while recording, oldest first.
    static QStringList Recorded();
    static void ClearRecorded();
};
