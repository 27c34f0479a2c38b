#pragma once
// Where a window was and how large while it was last in its normal state
// (neither maximised, minimised nor full screen), so a window closed
// maximised can still keep its normal size and place for the next start.
//
// A window manager that maximises a window may move and resize it before it
// says "maximised", so a new place or size counts only once it has stood a
// moment in the normal state, or when the program itself changes the state
// (Qt says so before anything moves). One that fills the screen at the
// moment "maximised" is said was the maximising itself.
#include <QObject>
#include <QRect>
#include <QTimer>

class QWidget;

class TNormalPlacement : public QObject {
    Q_OBJECT
public:
    // How long a place or size must stand before it counts.
    static constexpr int kSettleMs = 200;

    // Watches AWindow, as its child. The window's placement now counts as
    // its normal one: the one it has, or, maximised before it was ever
    // shown, the one it had before.
    explicit TNormalPlacement(QWidget& AWindow);

    // The frame's top left corner and the size; invalid when never known.
    QRect Placement() const { return FNormal; }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void Settled();
    void StateChanged();

    QWidget& FWindow;
    QRect FNormal;
    QTimer FSettling;
};
