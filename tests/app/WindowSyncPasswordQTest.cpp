// The sync password through the window: the settings dialog keeps it in the
// secret store (a keyring on a private bus of this test program: the store's
// client keeps the first bus it met, so it has a program of its own), never
// in the settings file, and the window's sync reads it from there to reach a
// server that asks for it.
#include "app/AppSettings.h"
#include "app/SyncSettingsDialog.h"
#include "app/WindowSync.h"

#include "DavServer.h"
#include "MainWindowSupport.h"
#include "PrivateKeyring.h"
#include "TempDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QtTest>

class TestWindowSyncPassword : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FDir = std::make_unique<TempDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(FDir->str()));
        std::filesystem::current_path(FDir->path());
    }
    void cleanup()
    {
        std::filesystem::current_path("/");
        FServer.reset();
        FDir.reset();
    }

    void thePasswordGoesToTheSecretStoreAndTheSyncUsesIt()
    {
        if (!DavServerInstalled(TDavServerKind::Radicale) || !KeyringDaemonInstalled())
            QSKIP("Radicale or gnome-keyring-daemon is not installed (scripts/setup.sh)");
        TPrivateBus bus(FDir->path(), std::vector<TActivation>{});
        TPrivateKeyring keyring(bus, FDir->path());
        const std::string secret = "Пароль-для-теста-7";
        FServer = std::make_unique<TDavServer>(TDavServerKind::Radicale, FDir->path(), TDavServerOptions{{"anna", secret}});
        const QString url = QString::fromStdString(FServer->MakeCollection("tasks"));
        {
            TSecretStore secrets;
            TSyncSettingsDialog dialog(secrets);
            dialog.edAddress->setText(url);
            dialog.edUser->setText(QStringLiteral("anna"));
            dialog.edPassword->setText(QString::fromStdString(secret));
            dialog.Keep();
            QTRY_COMPARE_WITH_TIMEOUT(dialog.result(), int(QDialog::Accepted), 30000);
        }
        QSettings(kSettingsOrganization, kSettingsApplication).sync();
        QVERIFY(!AnyFileHolds(FDir->path() / "ZM", secret));

        const auto window = ShowMainWindow(FDir->path());
        QVERIFY(window && window->Sync());
        QTRY_VERIFY_WITH_TIMEOUT(window->Sync()->StatusLabel()->text().startsWith(QStringLiteral("Синхронизировано в")),
                                 30000);
        window.get()->close();
        FServer.reset();
        UseNoSessionBus();
    }

private:
    std::unique_ptr<TempDir> FDir;
    std::unique_ptr<TDavServer> FServer;
};

QTEST_MAIN(TestWindowSyncPassword)
#include "WindowSyncPasswordQTest.moc"
