#pragma once
// "Настройки синхронизации…": the collection's address, the user, the
// password (kept in the secret store, never in the settings file), the
// minutes between syncs, and "Проверить соединение", which says in words
// what it found. An empty password field keeps the password stored before.
// Nothing waits: the check and the store's answers come on the event loop.
#include "caldav/CalDavClient.h"
#include "caldav/SecretStore.h"
#include "caldav/SyncSettings.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TSyncSettingsDialog : public QDialog {
    Q_OBJECT
public:
    // Filled from the program's settings file.
    explicit TSyncSettingsDialog(TSecretStore& ASecrets, QWidget* AParent = nullptr);
    ~TSyncSettingsDialog() override;

    // Shows the dialog modally; Accepted once the settings were kept.
    int Run();
    // For tests: runs (from the event loop) on each dialog Run shows.
    static void SetDriver(std::function<void(TSyncSettingsDialog&)> ADriver);

    // The values as typed.
    TSyncSettings Settings() const;
    // Asks the server with the values as typed; the words go to CheckText.
    void CheckConnection();
    // Keeps the settings (and a typed password) and closes; an address that
    // cannot be one stays open with the reason.
    void Keep();

    QLineEdit* edAddress;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QSpinBox* seInterval;
    QPushButton* btCheck;
    QLabel* lbCheck;

signals:
    void Checked(const QString& AText);

private:
    void CheckWith(const QString& APassword);
    void Say(const QString& AText);

    TSecretStore& FSecrets;
    std::unique_ptr<TCalDavClient> FChecking;
};
