/*
 * Binds a tool button to an action and builds the texts for its keys, one for the hint and one for
 * screen readers.
 */
#include "SpeedButton.h"

#include <QAction>
#include <QKeyEvent>

TSpeedButton::TSpeedButton(QAction* ACommand, const QString& AMeaning, const QString& AKeys, QWidget* AParent)
    : QToolButton(AParent)
{
    // The hint is set on the action itself, so whatever else shows this action gets it too.
    ACommand->setToolTip(HintWithKeys(AMeaning, AKeys));
    setDefaultAction(ACommand);
    setAccessibleName(AMeaning);
    setAccessibleDescription(KeysDescription(AKeys));
    setFocusPolicy(Qt::TabFocus);
}

void TSpeedButton::keyPressEvent(QKeyEvent* AEvent)
{
    // A tool button takes Space only; a focused command button is pressed by Enter too.
    const bool plain = (AEvent->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Enter on the number pad arrives with KeypadModifier, which the mask above drops; Ctrl+Enter
    // is not plain and goes to the base class.
    if (plain && (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter)) {
        click();
        return;
    }
    QToolButton::keyPressEvent(AEvent);
}

QString HintWithKeys(const QString& AMeaning, const QString& AKeys)
{
    return AKeys.isEmpty() ? AMeaning : QStringLiteral("%1 (%2)").arg(AMeaning, AKeys);
}

QString KeysDescription(const QString& AKeys)
{
    return AKeys.isEmpty() ? QString() : QStringLiteral("Клавиши: %1").arg(AKeys);
}
