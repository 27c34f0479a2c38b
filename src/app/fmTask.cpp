/*
 * Builds the dialog that edits one task and hands its fields back. ClearForNew or FillFromTask
 * loads the controls, and StoredFields or StoreToTask reads them after OK. For each of the three
 * text fields FHeld keeps the full text beside the form shown in the edit box, so a field the user
 * leaves alone returns its original characters and not the shown ones. The index 0, 1, 2 stands
 * for name, title and comment in FHeld, TextEdits and StoredFields alike, and that order must stay
 * the same in all of them.
 */
#include "fmTask.h"

#include "AnsiShown.h"
#include "DateTimePicker.h"
#include "MessageBox.h"
#include "ModalResult.h"
#include "frames/aiTask.h"
#include "platform/DateTime.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <limits>

namespace {

// The designed places that the labels' width may move.
constexpr int kLabelLeft = 8;
constexpr int kLabelGap = 4;
// Must equal the left edge the constructor gives the edit boxes, because FitLabels measures the
// shift from it.
constexpr int kDesignedEditLeft = 48;
constexpr QSize kDesignedClientSize(246, 148);
// How many characters the code page warning names one by one.
constexpr qsizetype kNamedCharacters = 20;

// "«x» (U+0078), ..." for the characters a text will lose.
QString CharacterList(const QList<char32_t>& ACharacters)
{
    QStringList names;
    for (qsizetype i = 0; i < std::min(ACharacters.size(), kNamedCharacters); ++i)
        names << QStringLiteral("«%1» (U+%2)")
                     .arg(QString::fromUcs4(&ACharacters[i], 1),
                          QString::number(ACharacters[i], 16).toUpper().rightJustified(4, u'0'));
    QString list = names.join(QStringLiteral(", "));
    // With 23 characters the first 20 are named and " и ещё 3" follows.
    if (ACharacters.size() > kNamedCharacters)
        list += QStringLiteral(" и ещё %1").arg(ACharacters.size() - kNamedCharacters);
    return list;
}

// Creates a control as a child of AParent, which owns and deletes it. Without a width only the
// position is set and AHeight is ignored; the labels use this, as FitLabels sizes them by their
// captions.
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
    resize(kDesignedClientSize);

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
    // Enter in any field confirms; a button that has the focus takes Enter
    // itself, so Enter on Отмена cancels.
    btOk->setDefault(true);
    btOk->setAutoDefault(true);
    btCancel->setAutoDefault(true);

    // A fixed starting value for both pickers, replaced by ClearForNew or by FillFromTask when it
    // gets a task.
    const TDateTime designed = EncodeDate(2005, 6, 4);
    DateTimePickerStart->SetDateTime(designed);
    DateTimePickerEnd->SetDateTime(designed);

    // The labels name their fields, for screen readers too.
    lbName->setBuddy(EditName);
    lbTitle->setBuddy(EditTitle);
    lbComent->setBuddy(EditComent);
    lbDTStart->setBuddy(DateTimePickerStart);
    lbDTEnd->setBuddy(DateTimePickerEnd);

    QWidget::setTabOrder(EditName, EditTitle);
    QWidget::setTabOrder(EditTitle, EditComent);
    QWidget::setTabOrder(EditComent, DateTimePickerStart);
    QWidget::setTabOrder(DateTimePickerStart, DateTimePickerEnd);
    QWidget::setTabOrder(DateTimePickerEnd, btOk);
    QWidget::setTabOrder(btOk, btCancel);

    // The edit box's default limit of 32767 would cut a longer text short.
    for (QLineEdit* edit : TextEdits()) edit->setMaxLength(std::numeric_limits<int>::max());

    connect(btOk, &QPushButton::clicked, this, &TFormTask::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TFormTask::reject);

    // Needs all the controls to exist, since it captions them and then moves them.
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
    // After the captions, whose widths decide how far the fields move.
    FitLabels();
}

// Moves the fields and buttons right when the widest label would run into them, and widens the
// dialog by as much. The moves start from where the controls stand now, so a second call would
// shift them again.
void TFormTask::FitLabels()
{
    int widest = 0;
    for (QLabel* label : {lbName, lbTitle, lbComent, lbDTStart, lbDTEnd}) {
        label->adjustSize();
        widest = std::max(widest, label->width());
    }
    // A widest label of 65 gives 8 + 65 + 4 - 48 = 29, so the fields start at 77 and the client
    // width becomes 275. Up to 36 the result is 0 and the designed layout stays.
    const int shift = std::max(0, kLabelLeft + widest + kLabelGap - kDesignedEditLeft);
    for (QWidget* control : std::initializer_list<QWidget*>{EditName, EditTitle, EditComent, DateTimePickerStart,
                                                            DateTimePickerEnd, btOk, btCancel})
        control->move(control->x() + shift, control->y());
    resize(kDesignedClientSize + QSize(shift, 0));
}

void TFormTask::reject()
{
    // Escape and closing the window come through reject too, so these end with mrCancel as the
    // button does.
    done(mrCancel);
}

void TFormTask::ClearForNew()
{
    // Goes through ShowText so that FHeld is emptied with the boxes; a text left there would make
    // the field count as changed.
    for (std::size_t i = 0; i < FHeld.size(); ++i) ShowText(i, {});
    DateTimePickerStart->SetDateTime(Now());
    DateTimePickerEnd->SetDateTime(Now() + OneHour);
}

void TFormTask::FillFromTask(const TAITask* ATask)
{
    // Without a task the controls and held texts keep what they had.
    if (!ATask) return;
    ShowText(0, ATask->Name());
    ShowText(1, ATask->Title());
    ShowText(2, ATask->Description());
    DateTimePickerStart->SetDateTime(ATask->DateTimeStart());
    DateTimePickerEnd->SetDateTime(ATask->DateTimeEnd());
}

TTaskFields TFormTask::StoredFields() const
{
    return {StoredText(0), StoredText(1), StoredText(2), DateTimePickerStart->DateTime(),
            DateTimePickerEnd->DateTime()};
}

void TFormTask::StoreToTask(TAITask* ATask) const
{
    if (ATask) ApplyFields(*ATask, StoredFields());
}

// Sets the held text and the box together. Changed compares the two, so code that fills a box must
// come through here.
void TFormTask::ShowText(std::size_t AIndex, const std::u16string& AText)
{
    FHeld[AIndex] = {AText, AnsiShown(AText)};
    TextEdits()[AIndex]->setText(FHeld[AIndex].Shown);
}

bool TFormTask::Changed(std::size_t AIndex) const
{
    // Compares contents, not keystrokes: a text edited and then typed back as it was shown counts
    // as unchanged, and the held original is stored.
    return TextEdits()[AIndex]->text() != FHeld[AIndex].Shown;
}

std::u16string TFormTask::StoredText(std::size_t AIndex) const
{
    // Only an edited text goes through AnsiStored; an untouched one is returned exactly as
    // ShowText received it.
    return Changed(AIndex) ? AnsiStored(TextEdits()[AIndex]->text()) : FHeld[AIndex].Text;
}

// Closes with mrOk, but first asks when an edited text has characters the code page lacks. Nothing
// is written to a task here; the caller does that through StoreToTask or StoredFields.
void TFormTask::btOkClick()
{
    QList<char32_t> lacking;
    QLineEdit* first = nullptr;
    for (std::size_t i = 0; i < FHeld.size(); ++i) {
        // An unedited field is stored from its held text, so what its box shows loses nothing and
        // needs no warning.
        if (!Changed(i)) continue;
        const qsizetype before = lacking.size();
        AddAnsiLacking(lacking, TextEdits()[i]->text());
        // A list that grew means this field has such characters; the first such field is
        // remembered to take the focus.
        if (!first && lacking.size() > before) first = TextEdits()[i];
    }
    if (first) {
        const QString text =
            QStringLiteral("Кодовая страница файла заданий (%1) не содержит символов: %2.\n"
                           "При сохранении они будут заменены знаком «?».\n\nСохранить задание так?")
                .arg(QString::fromStdString(AnsiCodePageName()), CharacterList(lacking));
        if (TMessageBox::Ask(this, QMessageBox::Warning, windowTitle(), text, QMessageBox::Yes | QMessageBox::No,
                             QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
            // Anything but Yes leaves the dialog open with the texts as typed.
            first->setFocus();
            return;
        }
    }
    done(mrOk);
}
