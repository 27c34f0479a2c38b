#pragma once
// A main window for one test: its program file lies in ADir (the test's own
// folder, which is also the current directory), shown and exposed; its list's
// rows, and a click on one.
#include "app/unMain.h"

#include <QListView>
#include <QtTest>

#include <filesystem>
#include <memory>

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

inline void ClickRow(TfmMain& AWindow, int ARow)
{
    QListView* list = AWindow.ListBox1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(Row(AWindow, ARow)).center());
}
