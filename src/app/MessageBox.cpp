/*
 * Answers each question in one of three ways, tried in this order: the escape button when nobody
 * is there to ask, a queued or default answer while recording, and otherwise a real modal box. The
 * recording state is shared by the whole process, so what one test leaves in it is seen by the
 * next until RecordOnly resets it.
 */
#include "app/MessageBox.h"

#include <QAbstractButton>

#include <deque>
#include <utility>

namespace {

struct TRecording {
    bool On = false;
    std::deque<TMessageBox::TButton> Answers;
    QStringList Texts;
};

bool gNobodyToAsk = false;

// The program speaks Russian; Qt's own button texts would be English
// without its translations installed.
void SetRussianButtonTexts(QMessageBox& ABox)
{
    static const std::pair<QMessageBox::StandardButton, const char*> kTexts[] = {
        {QMessageBox::Ok, "ОК"},          {QMessageBox::Cancel, "Отмена"}, {QMessageBox::Retry, "Повторить"},
        {QMessageBox::Ignore, "Пропустить"}, {QMessageBox::Yes, "Да"},     {QMessageBox::No, "Нет"},
        {QMessageBox::Close, "Закрыть"},  {QMessageBox::Abort, "Прервать"},
    };
    // The box returns null for a button it does not have, so one table serves every combination of
    // buttons.
    for (const auto& [button, text] : kTexts)
        if (QAbstractButton* shown = ABox.button(button)) shown->setText(QString::fromUtf8(text));
}

TRecording& Recording()
{
    static TRecording recording;
    return recording;
}

TMessageBox::TButton RecordedAnswer(const QString& AText, TMessageBox::TButton ADefault)
{
    // The text is kept before the answer is chosen, so boxes answered by default are recorded as
    // well.
    TRecording& recording = Recording();
    recording.Texts.append(AText);
    if (recording.Answers.empty()) return ADefault;
    const TMessageBox::TButton answer = recording.Answers.front();
    recording.Answers.pop_front();
    return answer;
}

} // namespace

TMessageBox::TButton TMessageBox::Ask(QWidget* AParent, QMessageBox::Icon AIcon, const QString& ATitle,
                                      const QString& AText, TButtons AButtons, TButton ADefault, TButton AEscape)
{
    // Checked ahead of recording, so queued answers stay in the queue; the text is still noted if
    // recording is on.
    if (gNobodyToAsk) {
        if (Recording().On) Recording().Texts.append(AText);
        return AEscape;
    }
    if (Recording().On) return RecordedAnswer(AText, ADefault);
    QMessageBox box(AIcon, ATitle, AText, AButtons, AParent);
    // Needs the buttons to exist already, which the constructor above has seen to.
    SetRussianButtonTexts(box);
    box.setDefaultButton(ADefault);
    box.setEscapeButton(AEscape);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    const int answer = box.exec();
    return answer == QMessageBox::NoButton ? AEscape : static_cast<TButton>(answer);
}

void TMessageBox::Tell(QWidget* AParent, QMessageBox::Icon AIcon, const QString& ATitle, const QString& AText)
{
    Ask(AParent, AIcon, ATitle, AText, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok);
}

void TMessageBox::SetNobodyToAsk(bool AOn)
{
    gNobodyToAsk = AOn;
}

bool TMessageBox::NobodyToAsk()
{
    return gNobodyToAsk;
}

void TMessageBox::RecordOnly(bool AOn)
{
    // Starts from an empty state whether turned on or off, so answers must be queued after this
    // call and texts read before the next one.
    Recording() = TRecording{};
    Recording().On = AOn;
}

void TMessageBox::SetNextAnswers(std::initializer_list<TButton> AAnswers)
{
    // Replaces whatever is still queued rather than adding to it.
    Recording().Answers.assign(AAnswers.begin(), AAnswers.end());
}

QStringList TMessageBox::Recorded()
{
    return Recording().Texts;
}

void TMessageBox::ClearRecorded()
{
    Recording().Texts.clear();
}
