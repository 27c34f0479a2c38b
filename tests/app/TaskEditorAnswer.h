#pragma once
// Answers the task editor that the next action shows modally: a zero-timer
// runs once the modal loop is up, checks that the active modal window is a
// TFormTask and hands it to AAnswer. Any other modal window is closed, so a
// wrong dialog fails the test instead of hanging it.
#include "app/fmTask.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <memory>

// True once AAnswer has run; the test checks it after the action.
using TAnswered = std::shared_ptr<bool>;

template <class F>
TAnswered AnswerTaskEditor(F AAnswer)
{
    auto answered = std::make_shared<bool>(false);
    QTimer::singleShot(0, [answered, AAnswer] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* form = qobject_cast<TFormTask*>(modal);
        if (!form) {
            if (modal) modal->close();
            QFAIL("the task editor is not the active modal window");
        }
        *answered = true;
        AAnswer(*form);
    });
    return answered;
}
