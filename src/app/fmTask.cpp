#include "fmTask.h"

#include "AnsiShown.h"
#include "DateTimePicker.h"
#include "ModalResult.h"
#include "frames/aiTask.h"
#include "platform/DateTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

template <class T>
T* Place(QWidget* AParent, const char* AName, int ALeft, int ATop, int AWidth = -1, int AHeight = -1)
{
    auto* control = new T(AParent);
    control->setObjectName(QString::fromLatin1(AName));
    if (AWidth < 0) control->move(ALeft, ATop);
    else control->setGeometry(ALeft, ATop, AWidth, AHeight);
    return control;
}

// Captioned by DoCreate.
QLabel* Label(QWidget* AParent, const char* AName, int ATop)
{
    return Place<QLabel>(AParent, AName, 8, ATop);
}

} // namespace

TFormTask::TFormTask(QWidget* AOwner) : QDialog(AOwner)
{
    setObjectName(QStringLiteral("FormTask"));
    resize(246, 148);

    lbName = Label(this, "lbName", 8);
    lbTitle = Label(this, "lbTitle", 32);
    lbComent = Label(this, "lbComent", 56);
    lbDTStart = Label(this, "lbDTStart", 80);
    lbDTEnd = Label(this, "lbDTEnd", 104);
    EditName = Place<QLineEdit>(this, "EditName", 48, 0, 193, 21);
    EditTitle = Place<QLineEdit>(this, "EditTitle", 48, 24, 193, 21);
    EditComent = Place<QLineEdit>(this, "EditComent", 48, 48, 193, 21);
    DateTimePickerStart = Place<TDateTimePicker>(this, "DateTimePickerStart", 48, 72, 193, 21);
    DateTimePickerEnd = Place<TDateTimePicker>(this, "DateTimePickerEnd", 48, 96, 193, 21);
    btOk = Place<QPushButton>(this, "btOk", 48, 120, 75, 25);
    btCancel = Place<QPushButton>(this, "btCancel", 144, 120, 75, 25);
    btOk->setText(QStringLiteral("Ok"));
    btCancel->setText(QStringLiteral("Cancel"));
    // Neither button is the default one: Enter in an edit box confirms nothing.
    btOk->setAutoDefault(false);
    btCancel->setAutoDefault(false);

    const TDateTime designed = EncodeDate(2005, 6, 4);
    DateTimePickerStart->SetDateTime(designed);
    DateTimePickerEnd->SetDateTime(designed);

    QWidget::setTabOrder(EditName, EditTitle);
    QWidget::setTabOrder(EditTitle, EditComent);
    QWidget::setTabOrder(EditComent, DateTimePickerStart);
    QWidget::setTabOrder(DateTimePickerStart, DateTimePickerEnd);
    QWidget::setTabOrder(DateTimePickerEnd, btOk);
    QWidget::setTabOrder(btOk, btCancel);

    connect(btOk, &QPushButton::clicked, this, [this] { done(mrOk); });
    connect(btCancel, &QPushButton::clicked, this, &TFormTask::reject);

    DoCreate();
}

void TFormTask::DoCreate()
{
    setWindowTitle(QStringLiteral("Задание"));
    lbName->setText(QStringLiteral("Имя"));
    lbTitle->setText(QStringLiteral("Заголовок"));
    lbComent->setText(QStringLiteral("Коментарий"));
    lbDTStart->setText(QStringLiteral("Начало"));
    lbDTEnd->setText(QStringLiteral("Окончание"));
    btCancel->setText(QStringLiteral("Отмена"));
    for (QLabel* label : {lbName, lbTitle, lbComent, lbDTStart, lbDTEnd}) label->adjustSize();
}

void TFormTask::reject()
{
    done(mrCancel);
}

void TFormTask::ClearForNew()
{
    EditName->clear();
    EditTitle->clear();
    EditComent->clear();
    DateTimePickerStart->SetDateTime(Now());
    DateTimePickerEnd->SetDateTime(Now() + OneHour);
}

void TFormTask::FillFromTask(const TAITask* ATask)
{
    if (!ATask) return;
    EditName->setText(AnsiShown(ATask->Name));
    EditTitle->setText(AnsiShown(ATask->Title));
    EditComent->setText(AnsiShown(ATask->Description));
    DateTimePickerStart->SetDateTime(ATask->DateTimeStart);
    DateTimePickerEnd->SetDateTime(ATask->DateTimeEnd);
}

void TFormTask::StoreToTask(TAITask* ATask) const
{
    if (!ATask) return;
    ATask->Name = AnsiStored(EditName->text());
    ATask->Title = AnsiStored(EditTitle->text());
    ATask->Description = AnsiStored(EditComent->text());
    ATask->DateTimeStart = DateTimePickerStart->DateTime();
    ATask->DateTimeEnd = DateTimePickerEnd->DateTime();
}
