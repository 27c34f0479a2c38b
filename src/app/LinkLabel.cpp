/*
 * Turns a plain QLabel into a link that mouse, keyboard and assistive technology can all press.
 * The three routes meet in Activate, which emits the Activated signal and does nothing else. The
 * accessible side is created by a factory that the first label's constructor installs.
 */
#include "LinkLabel.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// A link to assistive technology: named by the address it shows, pressed
// through its action.
class TLinkLabelAccessible : public QAccessibleWidget {
public:
    explicit TLinkLabelAccessible(TLinkLabel* ALabel) : QAccessibleWidget(ALabel, QAccessible::Link) {}

    QString text(QAccessible::Text AText) const override
    {
        // An accessible name set on the widget takes precedence; the shown text only fills in when
        // there is none.
        if (AText == QAccessible::Name && widget()->accessibleName().isEmpty()) return Label()->text();
        return QAccessibleWidget::text(AText);
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override { return QStringList(pressAction()) + QAccessibleWidget::actionNames(); }
    void doAction(const QString& AAction) override
    {
        if (AAction == pressAction()) Label()->Activate();
        else QAccessibleWidget::doAction(AAction);
    }

private:
    TLinkLabel* Label() const { return static_cast<TLinkLabel*>(widget()); }
};

QAccessibleInterface* LinkLabelAccessible(const QString& AClassName, QObject* AObject)
{
    // Qt offers the factory other widgets' class names too; null leaves those to other factories.
    if (AClassName != QLatin1String(TLinkLabel::staticMetaObject.className())) return nullptr;
    auto* label = qobject_cast<TLinkLabel*>(AObject);
    return label ? new TLinkLabelAccessible(label) : nullptr;
}

} // namespace

TLinkLabel::TLinkLabel(QWidget* AParent) : QLabel(AParent)
{
    // A function-local static, so the installation runs once however many labels are made; the
    // comma supplies a value to initialise it with.
    static const bool factoryInstalled = (QAccessible::installFactory(LinkLabelAccessible), true);
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText); // an address from the settings is shown as it stands, never as markup
}

void TLinkLabel::Activate()
{
    emit Activated();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* AEvent)
{
    // The position is relative to the label, so a press dragged off it and released outside
    // activates nothing.
    if (AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint())) {
        Activate();
        AEvent->accept();
        return;
    }
    QLabel::mouseReleaseEvent(AEvent);
}

void TLinkLabel::keyPressEvent(QKeyEvent* AEvent)
{
    switch (AEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // The keypad's Enter carries KeypadModifier, so that one is let through; with Ctrl, Shift
        // or Alt held the key goes on to QLabel.
        if (AEvent->modifiers() & ~Qt::KeypadModifier) break;
        Activate();
        AEvent->accept();
        return;
    default:
        break;
    }
    QLabel::keyPressEvent(AEvent);
}

// A label draws no focus of its own: the style's focus frame shows where
// the keyboard is.
void TLinkLabel::paintEvent(QPaintEvent* AEvent)
{
    // The text is painted first, so the focus frame lies on top of it.
    QLabel::paintEvent(AEvent);
    if (!hasFocus()) return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.backgroundColor = palette().color(backgroundRole());
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}
