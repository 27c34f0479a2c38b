#pragma once
// A main window for one test: its program file lies in ADir (the test's own
// folder, which is also the current directory), shown and exposed.
#include "app/unMain.h"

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
