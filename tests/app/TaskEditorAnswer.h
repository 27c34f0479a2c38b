#pragma once
// Answers the dialog that the next action shows modally: a zero-timer runs
// once the modal loop is up, checks that the active modal window is a
// TDialog (the task editor, by default) and hands it to AAnswer. Any other
// modal window is closed, so a wrong dialog fails the test instead of
// hanging it.
#include "app/fmTask.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <memory>

// True once AAnswer has run; the test checks it after the action.
using TAnswered = std::shared_ptr<bool>;

template <class TDialog, class F>
TAnswered AnswerDialog(F AAnswer)
{
    auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(0, [answered, AAnswer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<TDialog*>(modal);
        if (!dialog) {
            if (modal) modal->close();
            QFAIL("the expected dialog is not the active modal window");
        }
        *answered = true;
        AAnswer(*dialog);
    });
    return answered;
}

template <class F>
TAnswered AnswerTaskEditor(F AAnswer)
{
    return AnswerDialog<TFormTask>(AAnswer);
}
