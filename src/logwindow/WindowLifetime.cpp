#include "logwindow/WindowLifetime.h"

#include "platform/NeverRaises.h"

#include <QApplication>
#include <QList>
#include <QThread>

#include <utility>

namespace {

// Windows to take along when the application object ends; GUI thread only.
QList<QPointer<QWidget>>& Registered()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

void DestroyRegistered()
{
    const QList<QPointer<QWidget>> windows = std::exchange(Registered(), {});
    for (const QPointer<QWidget>& window : windows) DestroyWidget(window.data());
}

} // namespace

bool CanCreateWindows()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(application) && application->thread() == QThread::currentThread();
}

void DestroyWithApplication(QWidget* AWindow)
{
    QList<QPointer<QWidget>>& windows = Registered();
    windows.removeIf([](const QPointer<QWidget>& AEntry) { return AEntry.isNull(); });
    windows.append(AWindow);
    // Post routines run once, when an application object ends: register again
    // so the routine is there for the application of this window.
    qRemovePostRoutine(DestroyRegistered);
    qAddPostRoutine(DestroyRegistered);
}

void DestroyWidget(QWidget* AWindow) noexcept
{
    // Without an application object the window went with it already.
    if (!AWindow || !QCoreApplication::instance()) return;
    // Destroying a window may fail; its owner goes on all the same.
    NeverRaises([&] {
        if (AWindow->thread() == QThread::currentThread())
            delete AWindow;
        else
            AWindow->deleteLater();
    });
}
