#pragma once
// A window as a screen reader meets it: Qt's accessible interfaces of a
// widget and everything under it, walked in process (the same objects the
// AT-SPI bridge hands to assistive technology). A test lists the tree, or
// asks which controls a reader could not name.
#include <QAccessible>
#include <QMetaEnum>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

struct TAccessibleNode {
    QString Path; // object names from the root down ("FormTask/btOk"); a nameless object by its role and index
    QAccessible::Role Role = QAccessible::NoRole;
    QString Name;
    QString Description;
    QAccessible::State State;
};

inline QString AccessibleRoleName(QAccessible::Role ARole)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(ARole);
    return key ? QString::fromLatin1(key) : QString::number(ARole);
}

// The roles a user acts on, reads a value from or is shown a picture by:
// each of them needs a name to be spoken. Panes, groupings, separators and
// scroll bars are only structure; a label speaks its own text.
inline bool IsControlRole(QAccessible::Role ARole)
{
    switch (ARole) {
    case QAccessible::Window:
    case QAccessible::Dialog:
    case QAccessible::AlertMessage:
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::Link:
    case QAccessible::Graphic:
    case QAccessible::List:
    case QAccessible::ListItem:
    case QAccessible::Tree:
    case QAccessible::TreeItem:
    case QAccessible::Table:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ProgressBar:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::PageTab:
        return true;
    default:
        return false;
    }
}

namespace AccessibleTreeDetail {

// Deep enough for any window of the program; a deeper tree is a cycle.
inline constexpr int kMaxDepth = 64;

inline QString Step(QAccessibleInterface* AItem, int AIndex)
{
    if (QObject* object = AItem->object(); object && !object->objectName().isEmpty()) return object->objectName();
    return AccessibleRoleName(AItem->role()) + u'#' + QString::number(AIndex);
}

inline void Walk(QAccessibleInterface* AItem, const QString& APath, int ADepth, std::vector<TAccessibleNode>& ANodes)
{
    if (!AItem || !AItem->isValid() || AItem->state().invisible || ADepth > kMaxDepth) return;
    ANodes.push_back({APath, AItem->role(), AItem->text(QAccessible::Name), AItem->text(QAccessible::Description),
                      AItem->state()});
    for (int i = 0; i < AItem->childCount(); ++i)
        if (QAccessibleInterface* child = AItem->child(i)) Walk(child, APath + u'/' + Step(child, i), ADepth + 1, ANodes);
}

} // namespace AccessibleTreeDetail

// Every visible object of ARoot's accessible tree, depth first, ARoot first.
inline std::vector<TAccessibleNode> AccessibleTree(QWidget* ARoot)
{
    std::vector<TAccessibleNode> nodes;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(ARoot);
    if (root) AccessibleTreeDetail::Walk(root, AccessibleTreeDetail::Step(root, 0), 0, nodes);
    return nodes;
}

// The visible controls under ARoot (ARoot included) that have no name, as
// "path (role)"; empty when a screen reader can name every one.
inline QStringList UnnamedControls(QWidget* ARoot)
{
    QStringList unnamed;
    for (const TAccessibleNode& node : AccessibleTree(ARoot))
        if (IsControlRole(node.Role) && node.Name.trimmed().isEmpty())
            unnamed << node.Path + QStringLiteral(" (") + AccessibleRoleName(node.Role) + u')';
    return unnamed;
}
