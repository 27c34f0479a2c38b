#pragma once
// A label that acts as a link: it shows a web address, takes the focus, and
// is activated by a left click on it or by Enter or Space while it has the
// focus. Screen readers meet it as a link named by its text, whose press
// action activates it. What activating does is up to its owner.
#include <QLabel>

class TLinkLabel : public QLabel {
    Q_OBJECT
public:
    explicit TLinkLabel(QWidget* AParent = nullptr);

    // Emits Activated, as a click or a key would.
    void Activate();

signals:
    void Activated();

protected:
    void mouseReleaseEvent(QMouseEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void paintEvent(QPaintEvent* AEvent) override;
};
