/*
 * Tracks a window's last normal placement by filtering its events. Moves and resizes start a
 * timer, and Settled stores the placement once they stop; a state change that comes first is
 * decided by StateChanged instead.
 */
#include "app/NormalPlacement.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace {

bool InNormalState(const QWidget& AWindow)
{
    return !(AWindow.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

QRect PlacementOf(const QWidget& AWindow)
{
    // pos() includes the frame while size() does not.
    return {AWindow.pos(), AWindow.size()};
}

bool FillsItsScreen(const QWidget& AWindow)
{
    const QScreen* screen = AWindow.screen();
    return screen && AWindow.frameGeometry().contains(screen->availableGeometry());
}

} // namespace

TNormalPlacement::TNormalPlacement(QWidget& AWindow) : QObject(&AWindow), FWindow(AWindow)
{
    if (InNormalState(FWindow)) FNormal = PlacementOf(FWindow);
    else if (AWindow.normalGeometry().isValid()) FNormal = AWindow.normalGeometry();
    FSettling.setSingleShot(true);
    FSettling.setInterval(kSettleMs);
    connect(&FSettling, &QTimer::timeout, this, &TNormalPlacement::Settled);
    FWindow.installEventFilter(this);
}

void TNormalPlacement::Settled()
{
    if (InNormalState(FWindow)) FNormal = PlacementOf(FWindow);
}

void TNormalPlacement::StateChanged()
{
    // With no timer running, FNormal already holds the last settled placement.
    if (!FSettling.isActive() || InNormalState(FWindow)) return;
    FSettling.stop();
    // Still where it was: the program changed the state, nothing moved yet.
    if (!FillsItsScreen(FWindow)) FNormal = PlacementOf(FWindow);
}

bool TNormalPlacement::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != &FWindow) return false;
    switch (AEvent->type()) {
    case QEvent::Move:
    case QEvent::Resize:
        // Each event restarts the wait: a move at 0 ms and a resize at 150 ms settle at 350 ms.
        if (InNormalState(FWindow)) FSettling.start();
        break;
    case QEvent::WindowStateChange: StateChanged(); break;
    default: break;
    }
    // False lets the window handle the event itself.
    return false;
}
