/*
 * Asks for a file to open or save, using either a Qt dialog or an answer queued beforehand. While
 * the queue has entries, each request takes the front one and shows nothing; after that the
 * dialogs appear again. A cancelled dialog gives an empty string.
 */
#include "app/FileDialog.h"

#include <QFileDialog>

#include <deque>
#include <optional>

namespace {

std::deque<QString>& Answers()
{
    static std::deque<QString> answers;
    return answers;
}

std::optional<QString> NextAnswer()
{
    // No answer is distinct from an empty one: an empty queued string is returned as it is, like a
    // cancelled dialog.
    if (Answers().empty()) return std::nullopt;
    QString answer = Answers().front();
    Answers().pop_front();
    return answer;
}

QString Run(QFileDialog& ADialog)
{
    if (ADialog.exec() != QDialog::Accepted || ADialog.selectedFiles().isEmpty()) return {};
    return ADialog.selectedFiles().constFirst();
}

} // namespace

QString TFileDialog::Open(QWidget* AParent, const QString& ATitle, const QString& AFilter)
{
    if (const std::optional<QString> answer = NextAnswer()) return *answer;
    QFileDialog dialog(AParent, ATitle, QString(), AFilter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return Run(dialog);
}

QString TFileDialog::Save(QWidget* AParent, const QString& ATitle, const QString& AFilter,
                          const QString& ADefaultSuffix)
{
    if (const std::optional<QString> answer = NextAnswer()) return *answer;
    QFileDialog dialog(AParent, ATitle, QString(), AFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ADefaultSuffix);
    return Run(dialog);
}

void TFileDialog::SetNextAnswers(const QStringList& APaths)
{
    // Replaces answers still waiting; an empty list clears the queue.
    Answers().assign(APaths.begin(), APaths.end());
}
