#pragma once
// The files the user picks for an import or an export: Qt's file dialog over
// the window. Tests queue the answers in advance, so a dialog never waits for
// a person in a test (the "next answer" hook, as for message boxes).
#include <QString>
#include <QStringList>

class QWidget;

class TFileDialog {
public:
    // An existing file to read; empty when the user cancelled.
    static QString Open(QWidget* AParent, const QString& ATitle, const QString& AFilter);
    // A file to write (asked before one is replaced; ADefaultSuffix added to
    // a name without one); empty when the user cancelled.
    static QString Save(QWidget* AParent, const QString& ATitle, const QString& AFilter,
                        const QString& ADefaultSuffix);

    // --- test hook ---------------------------------------------------------
    // The next dialogs answer these paths in turn without being shown (an
    // empty one: cancelled); none left, they are shown again.
    static void SetNextAnswers(const QStringList& APaths);
};
