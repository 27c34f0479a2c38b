/*
 * Fills a form from the stored settings, tries the typed values on the server and writes them
 * back. CheckConnection and Keep both take their values from Settings(), and both may go through
 * the secret store, whose answer continues the work in a callback. Words for the user pass through
 * Say, into lbCheck and the Checked signal.
 */
#include "app/SyncSettingsDialog.h"

#include "app/AppSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

std::function<void(TSyncSettingsDialog&)>& Driver()
{
    static std::function<void(TSyncSettingsDialog&)> driver;
    return driver;
}

} // namespace

TSyncSettingsDialog::TSyncSettingsDialog(TSecretStore& ASecrets, QWidget* AParent) : QDialog(AParent), FSecrets(ASecrets)
{
    setObjectName(QStringLiteral("fmSyncSettings"));
    setWindowTitle(QStringLiteral("Настройки синхронизации"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout();
    edAddress = new QLineEdit(this);
    edAddress->setObjectName(QStringLiteral("edAddress"));
    edAddress->setPlaceholderText(QStringLiteral("https://сервер/dav/calendars/пользователь/tasks/"));
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setPlaceholderText(QStringLiteral("прежний, если не менять"));
    seInterval = new QSpinBox(this);
    seInterval->setObjectName(QStringLiteral("seInterval"));
    seInterval->setRange(0, kLongestSyncIntervalMinutes);
    seInterval->setSuffix(QStringLiteral(" мин"));
    // The special text replaces the number at the range's minimum, so 0, no periodic sync, is
    // shown in words.
    seInterval->setSpecialValueText(QStringLiteral("только при запуске, после изменений и по команде"));
    form->addRow(QStringLiteral("Адрес списка задач:"), edAddress);
    form->addRow(QStringLiteral("Пользователь:"), edUser);
    form->addRow(QStringLiteral("Пароль:"), edPassword);
    form->addRow(QStringLiteral("Синхронизировать каждые:"), seInterval);
    layout->addLayout(form);
    btCheck = new QPushButton(QStringLiteral("Проверить соединение"), this);
    btCheck->setObjectName(QStringLiteral("btCheck"));
    layout->addWidget(btCheck);
    lbCheck = new QLabel(this);
    lbCheck->setObjectName(QStringLiteral("lbCheck"));
    lbCheck->setWordWrap(true);
    lbCheck->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbCheck);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(btCheck, &QPushButton::clicked, this, &TSyncSettingsDialog::CheckConnection);
    // OK leads to Keep and not straight to accept, so a bad address or a failed password write
    // leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, &TSyncSettingsDialog::Keep);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const TSyncSettings settings = ReadSyncSettings(QSettings(kSettingsOrganization, kSettingsApplication));
    edAddress->setText(settings.Url);
    edUser->setText(settings.User);
    seInterval->setValue(settings.IntervalMinutes);
}

TSyncSettingsDialog::~TSyncSettingsDialog() = default;

int TSyncSettingsDialog::Run()
{
    // Queued before exec, whose event loop then runs it with the dialog shown. With the dialog as
    // context, the call is dropped if the dialog is destroyed first.
    if (Driver()) QTimer::singleShot(0, this, [this] { Driver()(*this); });
    return exec();
}

void TSyncSettingsDialog::SetDriver(std::function<void(TSyncSettingsDialog&)> ADriver)
{
    Driver() = std::move(ADriver);
}

TSyncSettings TSyncSettingsDialog::Settings() const
{
    // Spaces around the address and user are cut; the password is not part of this and is used as
    // typed.
    return {edAddress->text().trimmed(), edUser->text().trimmed(), seInterval->value()};
}

void TSyncSettingsDialog::CheckConnection()
{
    const TSyncSettings settings = Settings();
    if (const QString problem = SyncUrlProblem(settings.Url); !problem.isEmpty()) return Say(problem);
    Say(QStringLiteral("Проверка…"));
    // A typed password wins, and without a user there is no account to look up. Otherwise the
    // stored password is read under the account name that Keep writes.
    if (!edPassword->text().isEmpty() || settings.User.isEmpty()) return CheckWith(edPassword->text());
    FSecrets.Read(SecretAccount(CollectionUrl(settings.Url), settings.User), [this](const TSecretResult& AResult) {
        // A failed read does not end the check: it goes on with an empty password.
        CheckWith(AResult.Status == TSecretStatus::Ok ? AResult.Password : QString());
    });
}

void TSyncSettingsDialog::CheckWith(const QString& APassword)
{
    const TSyncSettings settings = Settings();
    TCalDavClientOptions options;
    options.Url = settings.Url;
    options.User = settings.User;
    options.Password = APassword;
    options.Timeout = std::chrono::seconds(15);
    // Held in a member because the check goes on after this returns; a new check replaces the
    // previous client.
    FChecking = std::make_unique<TCalDavClient>(options);
    FChecking->CheckConnection([this](const TConnectionCheck& ACheck) { Say(ACheck.Text); });
}

void TSyncSettingsDialog::Keep()
{
    const TSyncSettings settings = Settings();
    // An empty address skips the check and is written as it stands, which turns sync off.
    if (settings.Enabled())
        if (const QString problem = SyncUrlProblem(settings.Url); !problem.isEmpty()) return Say(problem);
    QSettings file(kSettingsOrganization, kSettingsApplication);
    WriteSyncSettings(file, settings);
    // An empty field leaves the stored password alone, and an account name needs both an address
    // and a user.
    if (edPassword->text().isEmpty() || !settings.Enabled() || settings.User.isEmpty()) return accept();
    // Closing waits for the store's answer. On failure the settings are already written, and the
    // dialog stays open with the reason.
    FSecrets.Write(SecretAccount(CollectionUrl(settings.Url), settings.User), edPassword->text(),
                   [this](const TSecretResult& AResult) {
                       if (AResult.Status == TSecretStatus::Ok) return accept();
                       Say(QStringLiteral("Пароль не сохранён: ") + DescribeSecretResult(AResult));
                   });
}

void TSyncSettingsDialog::Say(const QString& AText)
{
    lbCheck->setText(AText);
    emit Checked(AText);
}
