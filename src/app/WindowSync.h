#pragma once
// The sync as the main window shows it: the Task menu's "Синхронизация" (a
// sync now) and "Настройки синхронизации…", the last sync's state in the
// status bar, one message when a sync made conflict copies, and the question
// before tasks are deleted because the server lost many. The settings come
// from the program's settings file and the password from the secret store,
// read without waiting; the controller decides when to sync.
#include "app/SyncController.h"
#include "app/zmProgramTasks.h"
#include "caldav/SecretStore.h"
#include "sync/TaskListSyncLocal.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;

class TWindowSync : public QObject {
    Q_OBJECT
public:
    // Adds the items to ATaskMenu (before ABefore; at the end for none) and
    // the status line to AWindow, below the client area, which keeps its
    // size; then starts syncing when the settings name a server.
    TWindowSync(QMainWindow& AWindow, TZMProgramTasks& AProgram, QMenu& ATaskMenu, QAction* ABefore = nullptr);
    ~TWindowSync() override;

    TSyncController& Controller() { return *FController; }
    QAction* SyncAction() const { return FSyncNow; }
    QAction* SettingsAction() const { return FSettings; }
    QLabel* StatusLabel() const { return FStatus; }

    // Reads the settings (and the password) again and configures the controller.
    void Restart();
    // The settings dialog; its OK keeps the settings and restarts.
    void EditSettings();

    // A sync asked for from outside (a later start's): one now, or the one
    // under way or about to start once the password is read; ADone gets its
    // report and the server's host, or no report when the settings changed
    // meanwhile so that sync went off. False, and ADone dropped, when sync is off.
    using TSynced = std::function<void(const std::optional<TSyncReport>& AReport, const QString& AHost)>;
    [[nodiscard]] bool SyncFor(TSynced ADone);

private:
    void ShowStatusLine(bool AShown);

    QMainWindow& FWindow;
    TZMProgramTasks& FProgram;
    std::unique_ptr<TTaskListSyncLocal> FLocal;
    std::unique_ptr<TSyncController> FController;
    TSecretStore* FSecrets;
    QAction* FSyncNow;
    QAction* FSettings;
    QLabel* FStatus;
    bool FStatusShown = false;
    unsigned FGeneration = 0; // a password read for older settings is dropped
    bool FReadingPassword = false;  // the controller is configured once it is read
    std::vector<TSynced> FWaiting;  // asked for by SyncFor, answered by the next report
};
