#include "app/WindowPlacement.h"

#include "app/AppSettings.h"
#include "app/NormalPlacement.h"
#include "logwindow/ConfigForm.h"
#include "xml/XmlNode.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

namespace {

constexpr char16_t kPlacementElement[] = u"Placement";

// The window's title bar (its top edge) lies on some screen, so it can be
// reached and moved.
bool OnSomeScreen(const QWidget& AWindow)
{
    const QPoint top(AWindow.x() + AWindow.width() / 2, AWindow.y());
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(top)) return true;
    return false;
}

// The node the settings hold; none when they hold none that reads.
TXmlRoot StoredNode()
{
    const QString text = QSettings(kSettingsOrganization, kSettingsApplication).value(kPlacementKey).toString();
    if (text.isEmpty()) return {};
    TXmlRoot node = TVelkXmlNode1::Create();
    if (!node->ParseElement(text.toStdU16String())) return {};
    return node;
}

// The four size elements as the placement routines write them.
bool WriteNormalPlacement(TVelkXmlNode1& ANode, const QRect& APlacement)
{
    WordBool ok = wbFalse;
    for (const auto& [name, value] : {std::pair{u"Left", APlacement.x()}, std::pair{u"Top", APlacement.y()},
                                      std::pair{u"Width", APlacement.width()},
                                      std::pair{u"Height", APlacement.height()}})
        if (Failed(ANode.WriteInteger(name, value, ok))) return false;
    return true;
}

// The stored placement applied; the window keeps its caption, comes back
// normal when stored minimised, and keeps its place when the stored one
// lies on no screen.
void Restore(QWidget& AWindow, TVelkXmlNode1& ANode)
{
    const QPoint designedPlace = AWindow.pos();
    const QString caption = AWindow.windowTitle();
    RestoreFormPlacement(&ANode, &AWindow);
    AWindow.setWindowTitle(caption);
    if (AWindow.windowState().testFlag(Qt::WindowMinimized))
        AWindow.setWindowState(AWindow.windowState() & ~Qt::WindowMinimized);
    if (!OnSomeScreen(AWindow)) AWindow.move(designedPlace);
}

} // namespace

void RestoreWindowPlacement(QWidget& AWindow)
{
    const TXmlRoot node = StoredNode();
    if (node) Restore(AWindow, *node);
    new TNormalPlacement(AWindow);
}

void SaveWindowPlacement(QWidget& AWindow)
{
    // Kept from the earlier save: a maximised window writes no size, so the
    // node keeps the normal one saved before.
    TXmlRoot node = StoredNode();
    if (!node) node = TVelkXmlNode1::Create();
    std::u16string text;
    if (Failed(node->SetName(kPlacementElement))) return;
    if (AWindow.isMaximized()) {
        const auto* normal = AWindow.findChild<TNormalPlacement*>(QString(), Qt::FindDirectChildrenOnly);
        if (normal && normal->Placement().isValid() && !WriteNormalPlacement(*node, normal->Placement())) return;
    }
    if (!SaveFormPlacement(node.get(), &AWindow) || Failed(node->GetXml(text))) return;
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kPlacementKey, QString::fromStdU16String(text));
}

