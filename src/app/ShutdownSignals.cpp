#include "ShutdownSignals.h"

#include "MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

TShutdownSignals::TShutdownSignals(QObject* AParent) : QObject(AParent)
{
    FNotifier = new QSocketNotifier(FPipe.ReadFd(), QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, &TShutdownSignals::ReadSignal);
}

TShutdownSignals::~TShutdownSignals()
{
    delete FNotifier;
}

void TShutdownSignals::ReadSignal()
{
    for (const int signal : FPipe.Take()) emit ShutdownRequested(signal);
}

void TShutdownSignals::CloseOnRequest(QWidget* AMainWindow)
{
    connect(this, &TShutdownSignals::ShutdownRequested, AMainWindow, [AMainWindow] { CloseForShutdown(AMainWindow); });
}

void CloseForShutdown(QWidget* AMainWindow)
{
    // Nobody is there to answer what the exit path would ask.
    TMessageBox::SetNobodyToAsk(true);
    // Each dialog's modal run ends when control returns to its event loop;
    // rejecting hides it at once, so the next one becomes the active modal.
    QWidget* previous = nullptr;
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (modal == previous || modal == AMainWindow) break; // one that will not go
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
        previous = modal;
    }
    if (AMainWindow) AMainWindow->close();
}
