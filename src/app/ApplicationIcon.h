#pragma once
// The program's icon, shared by the main window, the About box and the desktop.
#include <QIcon>

// Every size drawn by icons/make_icon.py, each file giving its own size.
QIcon ApplicationIcon();
