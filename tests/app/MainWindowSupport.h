#pragma once
// A main window for one test: its program file lies in ADir (the test's own
// folder, which is also the current directory), shown and exposed; its list's
// rows, their titles, the selected one, every task's values, and a click on
// a row.
#include "app/unMain.h"

#include <QListView>
#include <QtTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

inline std::unique_ptr<TfmMain> ShowMainWindow(const std::filesystem::path& ADir)
{
    auto window = std::make_unique<TfmMain>(TProgramStart{{}, (ADir / "ZM_Tasks").string()});
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) return nullptr;
    return window;
}

inline QModelIndex Row(const TfmMain& AWindow, int ARow)
{
    return AWindow.ListBox1->model()->index(ARow, 0);
}

inline QStringList Titles(const TfmMain& AWindow)
{
    QStringList titles;
    for (int i = 0; i < AWindow.ListBox1->model()->rowCount(); ++i) titles << Row(AWindow, i).data().toString();
    return titles;
}

// -1 when none.
inline int SelectedRow(const TfmMain& AWindow)
{
    const QModelIndexList rows = AWindow.ListBox1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Every value of every task, to show that a command changed nothing.
inline std::vector<std::u16string> Snapshot(const TfmMain& AWindow)
{
    std::vector<std::u16string> values;
    for (int i = 0; i < AWindow.Program()->TaskCount(); ++i) {
        const TTaskView task = AWindow.Program()->TaskAt(i);
        values.push_back(task->GetText() + u"|" + QString::number(task->DateTimeStart(), 'g', 17).toStdU16String() +
                         u"|" + QString::number(task->DateTimeEnd(), 'g', 17).toStdU16String());
    }
    return values;
}

inline void ClickRow(TfmMain& AWindow, int ARow)
{
    QListView* list = AWindow.ListBox1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Row(AWindow, ARow)).center());
}
