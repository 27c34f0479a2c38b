/*
 * Connects the sync controller to the main window: menu items start a sync or open the settings, a
 * label shows the state, and the controller's callbacks become log lines and boxes. Restart reads
 * the settings, fetches the password asynchronously and only then configures the controller.
 * Callers of SyncFor wait in FWaiting until the next report, or until a restart finds sync
 * switched off. FGeneration ties each password read to the restart that asked for it.
 */
#include "app/WindowSync.h"

#include "app/AppSettings.h"
#include "app/CommandKeys.h"
#include "app/MessageBox.h"
#include "app/SyncSettingsDialog.h"

#include <QAction>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <utility>

namespace {

TLogTypeMessage LogType(TCalDavLogLevel ALevel)
{
    switch (ALevel) {
    case TCalDavLogLevel::Error: return ltError;
    case TCalDavLogLevel::Warning: return ltWarning;
    case TCalDavLogLevel::Information: break;
    }
    // Reached by Information and by a value the switch does not name.
    return ltInformation;
}

QString DeletionQuestion(const TDeletionCheck& ACheck)
{
    // Emptied has its own wording; otherwise Lost 5 of Known 12 reads "пропало 5 из 12 задач". The
    // closing question is the same for both.
    const QString what = ACheck.Emptied
                             ? QStringLiteral("Список задач на сервере пуст (при прошлой синхронизации в нём было %1).").arg(ACheck.Known)
                             : QStringLiteral("На сервере пропало %1 из %2 задач.").arg(ACheck.Lost).arg(ACheck.Known);
    return what + QStringLiteral("\n\nУдалить эти задачи и здесь? «Нет» оставит их и отправит на сервер снова.");
}

} // namespace

TWindowSync::TWindowSync(QMainWindow& AWindow, TZMProgramTasks& AProgram, QMenu& ATaskMenu, QAction* ABefore)
    : QObject(&AWindow), FWindow(AWindow), FProgram(AProgram), FSecrets(new TSecretStore(QStringLiteral("ZM_Tasks"), this))
{
    FLocal = std::make_unique<TTaskListSyncLocal>(*AProgram.TaskModel(), *AProgram.Identities());
    FController = std::make_unique<TSyncController>(*AProgram.TaskModel(), *FLocal);
    FController->SetLogger([&AProgram](TCalDavLogLevel ALevel, const QString& AText) {
        AProgram.LogLine(LogType(ALevel), AText.toStdU16String());
    });
    FController->SetTellConflicts([this](int ACount) {
        // After the run's callback: a box waits for the user.
        QTimer::singleShot(0, this, [this, ACount] {
            TMessageBox::Tell(&FWindow, QMessageBox::Information, QStringLiteral("Синхронизация"),
                              QStringLiteral("Задачи изменены и здесь, и на сервере: конфликтов %1. Версия сервера "
                                             "сохранена рядом, в задаче с пометкой «(конфликт)» в названии.")
                                  .arg(ACount));
        });
    });
    FController->SetConfirmDeletions([this](const TDeletionCheck& ACheck, std::function<void(bool)> ADelete) {
        // Put off to the event loop like the conflict box, so the controller's callback returns
        // before the user answers. ADelete carries the answer back later; No is both the default
        // button and the one Escape gives, so tasks are deleted only on an explicit Yes.
        QTimer::singleShot(0, this, [this, ACheck, ADelete] {
            const auto answer =
                TMessageBox::Ask(&FWindow, QMessageBox::Warning, QStringLiteral("Синхронизация"), DeletionQuestion(ACheck),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No);
            ADelete(answer == QMessageBox::Yes);
        });
    });

    ATaskMenu.insertSeparator(ABefore);
    FSyncNow = new QAction(QStringLiteral("Синхронизация"), &ATaskMenu);
    ATaskMenu.insertAction(ABefore, FSyncNow);
    FSyncNow->setObjectName(QStringLiteral("miTaskSync"));
    FSyncNow->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(kSyncKeys.Shortcuts)));
    connect(FSyncNow, &QAction::triggered, this, [this] {
        // With sync off the same item opens the settings, so it also serves to set sync up.
        if (FController->Enabled()) FController->SyncNow();
        else EditSettings();
    });
    FSettings = new QAction(QStringLiteral("Настройки синхронизации…"), &ATaskMenu);
    ATaskMenu.insertAction(ABefore, FSettings);
    FSettings->setObjectName(QStringLiteral("miTaskSyncSettings"));
    connect(FSettings, &QAction::triggered, this, &TWindowSync::EditSettings);

    FStatus = new QLabel(&FWindow);
    FStatus->setObjectName(QStringLiteral("lbSyncStatus"));
    FStatus->setAccessibleName(QStringLiteral("Состояние синхронизации"));
    FWindow.statusBar()->addWidget(FStatus, 1);
    FWindow.statusBar()->hide(); // shown while sync is set up
    connect(FController.get(), &TSyncController::StatusChanged, FStatus, &QLabel::setText);
    connect(FController.get(), &TSyncController::Synced, this, [this](const TSyncReport& AReport) {
        // The list is emptied before the callbacks run, so one that calls SyncFor again joins a
        // fresh list for the next report and does not disturb this loop.
        for (const TSynced& done : std::exchange(FWaiting, {})) done(AReport, FController->Host());
    });
    // Comes last because it writes to FStatus and may make the controller signal, so the label and
    // the connections must be there.
    Restart();
}

TWindowSync::~TWindowSync()
{
    FController.reset(); // before the local side it syncs
}

void TWindowSync::Restart()
{
    // Each restart takes a new number. If a second restart comes while the first one's password is
    // being read, the first callback holds 1, the member holds 2, and the older settings are not
    // applied.
    const unsigned generation = ++FGeneration;
    const TSyncSettings settings = ReadSyncSettings(QSettings(kSettingsOrganization, kSettingsApplication));
    ShowStatusLine(settings.Enabled());
    FReadingPassword = false;
    // Without a user there is no account to look a password up for, so the controller is
    // configured at once with an empty one. Callers waiting are answered without a report only
    // when sync is off; otherwise they stay for the next report.
    if (!settings.Enabled() || settings.User.isEmpty()) {
        FController->Configure(settings, {});
        if (!settings.Enabled()) {
            FStatus->setText(QString());
            for (const TSynced& done : std::exchange(FWaiting, {})) done(std::nullopt, QString());
        }
        return;
    }
    FReadingPassword = true;
    FStatus->setText(QStringLiteral("Синхронизация: чтение пароля…"));
    FSecrets->Read(SecretAccount(CollectionUrl(settings.Url), settings.User),
                   [this, settings, generation](const TSecretResult& AResult) {
                       // FReadingPassword is left alone here, since by now it belongs to the newer
                       // restart.
                       if (generation != FGeneration) return;
                       FReadingPassword = false;
                       // Without a password the server says what it needs, in words.
                       FController->Configure(settings, AResult.Status == TSecretStatus::Ok ? AResult.Password : QString());
                       if (AResult.Status != TSecretStatus::Ok && AResult.Status != TSecretStatus::NotFound)
                           FProgram.LogLine(ltWarning, (QStringLiteral("Синхронизация: пароль не прочитан: ") +
                                                        DescribeSecretResult(AResult))
                                                           .toStdU16String());
                   });
}

// The window keeps its designed client size: the line is added below it, and
// only while there is a sync to tell about.
void TWindowSync::ShowStatusLine(bool AShown)
{
    // Restart comes here each time, so without this test every restart with sync on would make the
    // window taller again. With a bar 22 high, a window of 400 goes to 422 once and back to 400
    // when sync goes off.
    if (FStatusShown == AShown) return;
    FStatusShown = AShown;
    QStatusBar* bar = FWindow.statusBar();
    const int height = bar->sizeHint().height();
    bar->setVisible(AShown);
    FWindow.resize(FWindow.width(), FWindow.height() + (AShown ? height : -height));
}

void TWindowSync::EditSettings()
{
    TSyncSettingsDialog dialog(*FSecrets, &FWindow);
    if (dialog.Run() == QDialog::Accepted) Restart();
}

bool TWindowSync::SyncFor(TSynced ADone)
{
    if (!FController->Enabled() && !FReadingPassword) return false;
    // Queued before SyncNow, so a report that comes during that call already finds ADone in the
    // list.
    FWaiting.push_back(std::move(ADone));
    // Configured once the password is read, with a sync at once.
    if (FController->Enabled()) FController->SyncNow();
    return true;
}
