#include "app/WindowPlacement.h"

#include "app/AppSettings.h"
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

} // namespace

void RestoreWindowPlacement(QWidget& AWindow)
{
    const QString text = QSettings(kSettingsOrganization, kSettingsApplication).value(kPlacementKey).toString();
    if (text.isEmpty()) return;
    const TXmlRoot node = TVelkXmlNode1::Create();
    if (!node->ParseElement(text.toStdU16String())) return;

    const QPoint designedPlace = AWindow.pos();
    const QString caption = AWindow.windowTitle();
    RestoreFormPlacement(node.get(), &AWindow);
    AWindow.setWindowTitle(caption);
    if (AWindow.windowState().testFlag(Qt::WindowMinimized))
        AWindow.setWindowState(AWindow.windowState() & ~Qt::WindowMinimized);
    if (!OnSomeScreen(AWindow)) AWindow.move(designedPlace);
}

void SaveWindowPlacement(QWidget& AWindow)
{
    const TXmlRoot node = TVelkXmlNode1::Create();
    std::u16string text;
    if (Failed(node->SetName(kPlacementElement)) || !SaveFormPlacement(node.get(), &AWindow) ||
        Failed(node->GetXml(text)))
        return;
    QSettings(kSettingsOrganization, kSettingsApplication).setValue(kPlacementKey, QString::fromStdU16String(text));
}
