#include "app/TaskItemModel.h"

#include "app/AnsiShown.h"
#include "platform/DateTime.h"

#include <QStringList>

namespace {

// The task's comment, start and end, as the editor names them; AEscape
// makes the comment safe inside markup.
QStringList DetailLines(const TAITask& ATask, bool AEscape)
{
    const auto moment = [](const char* ALabel, TDateTime AValue) {
        return QStringLiteral("%1: %2").arg(QString::fromUtf8(ALabel), QString::fromStdU16String(DateTimeToStr(AValue)));
    };
    QStringList lines;
    if (!ATask.Description().empty()) {
        const QString comment = AnsiShown(ATask.Description());
        lines << (AEscape ? comment.toHtmlEscaped() : comment);
    }
    lines << moment("Начало", ATask.DateTimeStart()) << moment("Окончание", ATask.DateTimeEnd());
    return lines;
}

// The comment is the user's text: shown as it stands, never read as markup,
// and wrapped when long; a date line is never broken.
QString ToolTip(const TAITask& ATask)
{
    QStringList lines = DetailLines(ATask, true);
    const qsizetype dates = ATask.Description().empty() ? 0 : 1;
    for (qsizetype i = dates; i < lines.size(); ++i) lines[i] = QStringLiteral("<nobr>%1</nobr>").arg(lines[i]);
    return QStringLiteral("<qt>%1</qt>").arg(lines.join(QStringLiteral("<br>")));
}

// What a screen reader says for a row: a row without a title would say
// nothing, so its name stands in, and without one a word that says so.
QString SpokenTitle(const TAITask& ATask)
{
    for (const std::u16string* text : {&ATask.Title(), &ATask.Name()}) {
        const QString shown = AnsiShown(*text);
        if (!shown.trimmed().isEmpty()) return shown;
    }
    return QStringLiteral("Без заголовка");
}

} // namespace

TTaskItemModel::TTaskItemModel(TTaskListModel& ATasks, QObject* AParent) : QAbstractListModel(AParent), FTasks(&ATasks)
{
    FTasks->AddObserver(*this);
}

TTaskItemModel::~TTaskItemModel()
{
    if (FTasks) FTasks->RemoveObserver(*this);
}

void TTaskItemModel::Detach()
{
    if (!FTasks) return;
    beginResetModel();
    FTasks->RemoveObserver(*this);
    FTasks = nullptr;
    endResetModel();
}

int TTaskItemModel::rowCount(const QModelIndex& AParent) const
{
    return FTasks && !AParent.isValid() ? FTasks->Count() : 0;
}

QVariant TTaskItemModel::data(const QModelIndex& AIndex, int ARole) const
{
    switch (ARole) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole:
        break;
    default:
        return {};
    }
    const TTaskView task = FTasks && AIndex.isValid() ? FTasks->At(AIndex.row()) : TTaskView();
    if (!task) return {};
    switch (ARole) {
    case Qt::ToolTipRole: return ToolTip(*task);
    case Qt::AccessibleDescriptionRole: return DetailLines(*task, false).join(u'\n');
    case Qt::AccessibleTextRole: return SpokenTitle(*task);
    default: return AnsiShown(task->Title());
    }
}

void TTaskItemModel::TasksChanging(const TTaskListChange& AChange) noexcept
{
    const int last = AChange.Row + AChange.Count - 1;
    switch (AChange.Kind) {
    case TTaskListChange::TKind::Inserted: beginInsertRows({}, AChange.Row, last); break;
    case TTaskListChange::TKind::Removed: beginRemoveRows({}, AChange.Row, last); break;
    case TTaskListChange::TKind::Reset: beginResetModel(); break;
    case TTaskListChange::TKind::Changed: break;
    }
}

void TTaskItemModel::TasksChanged(const TTaskListChange& AChange) noexcept
{
    switch (AChange.Kind) {
    case TTaskListChange::TKind::Inserted: endInsertRows(); break;
    case TTaskListChange::TKind::Removed: endRemoveRows(); break;
    case TTaskListChange::TKind::Reset: endResetModel(); break;
    case TTaskListChange::TKind::Changed:
        emit dataChanged(index(AChange.Row), index(AChange.Row + AChange.Count - 1));
        break;
    }
}
