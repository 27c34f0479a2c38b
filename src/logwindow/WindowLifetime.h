#pragma once
// Top-level windows that plain C++ objects own (the log window of its
// document) rather than a widget tree. A widget must go before the
// application object; these helpers make that hold whichever ends first.
#include <QPointer>
#include <QWidget>

// True when a widget can be made here: an application object with widgets
// exists and this is its thread.
bool CanCreateWindows();

// When the application object ends while AWindow still exists, AWindow is
// destroyed at the start of that ending, while widgets can still go safely.
void DestroyWithApplication(QWidget* AWindow);

// Destroys the widget now if it still exists. Never raises.
void DestroyWidget(QWidget* AWindow) noexcept;

template <class T>
void DestroyWindow(QPointer<T>& AWindow) noexcept
{
    QWidget* window = AWindow.data();
    AWindow.clear();
    DestroyWidget(window);
}
