#pragma once
// A speed button of the main window. It runs its command's action, so the
// action's keys and its availability are the button's; its hint shows its
// meaning and keys; a screen reader names it by its meaning and describes it
// by its keys. It takes the focus by Tab but not by a click, so a click
// leaves the list its focus; Space or Enter presses it.
#include <QToolButton>

class TSpeedButton : public QToolButton {
    Q_OBJECT
public:
    // ACommand's text is the caption; AMeaning is the design's hint; AKeys the
    // keys as shown ("Ins, Ctrl+N"), empty when there are none.
    TSpeedButton(QAction* ACommand, const QString& AMeaning, const QString& AKeys, QWidget* AParent);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
};

// "Добавить задание (Ins, Ctrl+N)"; the meaning alone without keys.
QString HintWithKeys(const QString& AMeaning, const QString& AKeys);
// "Клавиши: Ins, Ctrl+N"; empty without keys.
QString KeysDescription(const QString& AKeys);
