/*
 * Fills the dialog's widgets from a settings value, reads them back as a new value and stores one
 * on request. The constructor and Values() touch neither the settings file nor the autostart
 * entry, so Cancel needs no undo. SaveReminderSettings does both writes and reports on the second.
 */
#include "RemindersDialog.h"

#include "AppSettings.h"
#include "reminders/AutostartEntry.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

TRemindersDialog::TRemindersDialog(const TReminderSettings& AValues, QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("fmReminders"));
    setWindowTitle(QStringLiteral("Напоминания"));
    cbEnabled = new QCheckBox(QStringLiteral("Напоминать о начале заданий"), this);
    cbEnabled->setObjectName(QStringLiteral("cbEnabled"));
    cbEnabled->setChecked(AValues.Enabled);
    seMinutesBefore = new QSpinBox(this);
    seMinutesBefore->setObjectName(QStringLiteral("seMinutesBefore"));
    // The range goes in before the value: a spin box starts at 0 to 99 and clamps what it is
    // given, so a larger stored value set first would be cut to 99.
    seMinutesBefore->setRange(0, kMaxMinutesBefore);
    seMinutesBefore->setValue(AValues.MinutesBefore);
    seMinutesBefore->setAccessibleName(QStringLiteral("Минут до начала"));
    cbStartAtLogin = new QCheckBox(QStringLiteral("Запускать программу при входе в систему"), this);
    cbStartAtLogin->setObjectName(QStringLiteral("cbStartAtLogin"));
    cbStartAtLogin->setChecked(AValues.StartAtLogin);
    // Minutes mean nothing while reminders are off.
    seMinutesBefore->setEnabled(AValues.Enabled);
    // The signal comes only on a change, so the state the dialog opens with is set separately,
    // just above.
    connect(cbEnabled, &QCheckBox::toggled, seMinutesBefore, &QWidget::setEnabled);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(cbEnabled);
    form->addRow(QStringLiteral("Минут до начала:"), seMinutesBefore);
    form->addRow(cbStartAtLogin);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

TReminderSettings TRemindersDialog::Values() const
{
    // A disabled spin box still gives its number, so switching reminders off does not lose the
    // minutes.
    return {cbEnabled->isChecked(), seMinutesBefore->value(), cbStartAtLogin->isChecked()};
}

QString SaveReminderSettings(const TReminderSettings& AValues, const std::string& AProgram)
{
    QSettings settings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    WriteReminderSettings(settings, AValues);
    // The settings are already handed over by now and stay so if this fails; the returned text
    // concerns the autostart entry alone.
    const TAutostartResult autostart = ApplyStartAtLogin(AValues.StartAtLogin, AProgram);
    if (autostart.Ok) return {};
    // Both strings go into one arg call, so a "%2" inside the path stays as it is; chained calls
    // would replace it with the reason.
    return QStringLiteral("Автозапуск не изменён (%1): %2")
        .arg(QString::fromStdString(autostart.Path), QString::fromStdString(autostart.Reason));
}
