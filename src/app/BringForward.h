#pragma once
// Brings a window forward for the user (a later start, a click on a
// reminder): shown, no longer minimised, raised and active; a modal dialog
// open over it stays in front of it.
class QWidget;

void BringForward(QWidget* AWindow);
