#pragma once
// The task list as Qt's views see it: one row per task. A change of the list
// reaches the view as the rows it touched, so the view redraws those rows
// and never rebuilds.
#include "tasklist/TaskListModel.h"

#include <QAbstractListModel>

class TTaskItemModel : public QAbstractListModel, private TTaskListObserver {
    Q_OBJECT
public:
    // Watches ATasks until Detach or the end of this object.
    explicit TTaskItemModel(TTaskListModel& ATasks, QObject* AParent = nullptr);
    ~TTaskItemModel() override;

    // Lets go of the list before it goes; no rows from then on.
    void Detach();

    int rowCount(const QModelIndex& AParent = {}) const override;
    // Display: the title as the task file keeps it; accessible text the
    // same, or the name when the title is blank, so every row is spoken.
    // Tooltip: the comment (as text, never markup), start and end.
    // Accessible description: the same, plain.
    QVariant data(const QModelIndex& AIndex, int ARole) const override;

private:
    void TasksChanging(const TTaskListChange& AChange) noexcept override;
    void TasksChanged(const TTaskListChange& AChange) noexcept override;

    TTaskListModel* FTasks;
};
