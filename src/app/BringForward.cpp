/*
 * Raises the given window first and the active modal dialog after it.
 */
#include "BringForward.h"

#include <QApplication>
#include <QWidget>

namespace {

void Raise(QWidget* AWindow)
{
    // Clears only the minimised bit, so a maximised window stays maximised.
    AWindow->setWindowState((AWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    AWindow->show();
    AWindow->raise();
    AWindow->activateWindow();
}

} // namespace

void BringForward(QWidget* AWindow)
{
    if (AWindow) Raise(AWindow);
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != AWindow) Raise(modal);
}
