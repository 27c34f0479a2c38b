/*
 * Moves a widget's geometry, window state and title between the widget and an XML node, one free
 * function for each direction, while TConfigForm passes its held node and window to them. Each
 * function runs its steps inside NeverRaises, so the first call that XmlCheck rejects ends the
 * sequence and gives false. Values coming back are filtered before they reach the widget: numbers
 * are clamped, states are mapped, and the caption passes through the ANSI code page.
 */
#include "logwindow/ConfigForm.h"

#include "platform/AnsiText.h"
#include "platform/NeverRaises.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// These numbers are what the node stores, so renumbering them would change the meaning of
// placements already saved.
enum TWindowState : std::int32_t { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

TWindowState WindowState(const QWidget& AForm)
{
    const Qt::WindowStates state = AForm.windowState();
    // Qt can report both flags for a maximised window that was then minimised. Testing this one
    // first yields 1, so SaveFormPlacement writes the geometry as well.
    if (state.testFlag(Qt::WindowMinimized)) return wsMinimized;
    if (state.testFlag(Qt::WindowMaximized)) return wsMaximized;
    return wsNormal;
}

std::optional<Qt::WindowState> QtWindowState(std::int32_t AState)
{
    switch (AState) {
    case wsNormal: return Qt::WindowNoState;
    case wsMinimized: return Qt::WindowMinimized;
    case wsMaximized: return Qt::WindowMaximized;
    default: return std::nullopt;
    }
}

// Stored numbers come from files: keep them inside what a window can hold, so
// no edge or size overflows the window system's arithmetic.
int Coordinate(std::int32_t AValue)
{
    return std::clamp<std::int32_t>(AValue, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}
int Extent(std::int32_t AValue)
{
    // A stored -5 becomes 0, and 20000000 becomes QWIDGETSIZE_MAX, 16777215.
    return std::clamp<std::int32_t>(AValue, 0, QWIDGETSIZE_MAX);
}

void WriteInteger(TVelkXmlNode1& ANode, std::u16string_view AName, std::int32_t AValue)
{
    WordBool ok = wbFalse;
    XmlCheck(ANode.WriteInteger(AName, AValue, ok));
}

// The stored value, or none when the node does not hold a readable one.
std::optional<std::int32_t> ReadInteger(TVelkXmlNode1& ANode, std::u16string_view AName)
{
    std::int32_t value = 0;
    WordBool ok = wbFalse;
    // A rejected call raises here and ends the whole restore, while ok left false only skips this
    // one property.
    XmlCheck(ANode.ReadInteger(AName, value, ok));
    return ok ? std::optional(value) : std::nullopt;
}

// A caption holds only what the ANSI code page can show, as in the files the
// Windows original writes.
std::u16string AnsiCaption(std::u16string_view ACaption)
{
    return AnsiToWide(WideToAnsi(ACaption));
}

} // namespace

bool SaveFormPlacement(TVelkXmlNode1* ANode, QWidget* AForm)
{
    if (!ANode || !AForm) return false;
    return NeverRaises([&] {
        const TWindowState state = WindowState(*AForm);
        if (state != wsMaximized) {
            // x and y include the window frame, width and height do not; move and resize measure
            // the same way, so both directions agree.
            WriteInteger(*ANode, u"Left", AForm->x());
            WriteInteger(*ANode, u"Top", AForm->y());
            WriteInteger(*ANode, u"Width", AForm->width());
            WriteInteger(*ANode, u"Height", AForm->height());
        }
        WriteInteger(*ANode, u"WindowState", state);
        WordBool ok = wbFalse;
        XmlCheck(ANode->WriteString(u"Caption", AnsiCaption(AForm->windowTitle().toStdU16String()), ok));
    });
}

bool RestoreFormPlacement(TVelkXmlNode1* ANode, QWidget* AForm)
{
    if (!ANode || !AForm) return false;
    return NeverRaises([&] {
        // Each step takes the other coordinate from the form itself: with the form at 213, 106 and
        // only Left = 50 stored, it ends at 50, 106.
        if (const auto left = ReadInteger(*ANode, u"Left")) AForm->move(Coordinate(*left), AForm->y());
        if (const auto top = ReadInteger(*ANode, u"Top")) AForm->move(AForm->x(), Coordinate(*top));
        if (const auto width = ReadInteger(*ANode, u"Width")) AForm->resize(Extent(*width), AForm->height());
        if (const auto height = ReadInteger(*ANode, u"Height")) AForm->resize(AForm->width(), Extent(*height));
        if (const auto stored = ReadInteger(*ANode, u"WindowState"))
            if (const auto state = QtWindowState(*stored)) AForm->setWindowState(*state);
        std::u16string caption;
        WordBool ok = wbFalse;
        XmlCheck(ANode->ReadString(u"Caption", caption, ok));
        if (ok) AForm->setWindowTitle(QString::fromStdU16String(AnsiCaption(caption)));
    });
}

TConfigForm::TConfigForm(TVelkXmlNode1* ANode, QWidget* AForm) : FNode(ANode), FForm(AForm)
{
}

bool TConfigForm::Restore()
{
    return RestoreFormPlacement(FNode.get(), FForm.data());
}

bool TConfigForm::Save()
{
    return SaveFormPlacement(FNode.get(), FForm.data());
}
