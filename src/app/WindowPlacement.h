#pragma once
// The main window's size and place between runs. The log window's placement
// routines write them into an XML node, whose text is kept as the setting
// kPlacementKey of the program's settings.
class QWidget;

// Before the window is shown. The window keeps its own caption, a window
// stored minimised comes back normal, and a place that no screen shows any
// more (a monitor taken away) is not taken. Nothing stored, or nothing
// readable, leaves the window as it is. From then on the window's normal
// size and place are watched (TNormalPlacement).
void RestoreWindowPlacement(QWidget& AWindow);
// At the end of the run, while the window still exists. A window closed
// maximised keeps the normal size and place it had before it was maximised,
// in this run or, maximised all along, in an earlier one: un-maximised after
// the next start, it comes back to them.
void SaveWindowPlacement(QWidget& AWindow);
