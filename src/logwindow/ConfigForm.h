#pragma once
// A window's placement (position, size, window state, caption) kept as child
// elements of an XML node: Left, Top, Width, Height, WindowState, Caption.
#include "platform/ComPtr.h"
#include "program/Program.h"
#include "xml/XmlNode.h"

#include <QPointer>
#include <QWidget>

// Writes the placement; a maximised window writes only WindowState (2, maximised) and
// Caption, so the node keeps the size of the last save in another state.
// False without a node or window, or when a write fails (earlier writes stay).
bool SaveFormPlacement(TVelkXmlNode1* ANode, QWidget* AForm);
// Applies each value the node holds, in the order Left, Top, Width, Height,
// WindowState, Caption; a missing or unreadable value leaves its property as
// it is, and a window state other than 0, 1 or 2 is ignored. False without a
// node or window, or when a read fails (values applied before it stay).
bool RestoreFormPlacement(TVelkXmlNode1* ANode, QWidget* AForm);

// Binds one window to one node, so its owner restores and saves with one call.
class TConfigForm : public TLoggerObject {
public:
    // Keeps a counted reference to the node, so a node freed elsewhere only
    // makes the calls fail; the window is watched and never owned.
    TConfigForm(TVelkXmlNode1* ANode, QWidget* AForm);

    bool Restore(); // RestoreFormPlacement(FNode, FForm)
    bool Save();    // SaveFormPlacement(FNode, FForm)

private:
    ComPtr<TVelkXmlNode1> FNode;
    QPointer<QWidget> FForm;
};
