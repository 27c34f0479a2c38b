#pragma once
// A test's own temporary folder, made the current directory, with the home
// regional settings and, when a moment is given, the clock pinned; all undone
// in reverse when it ends. QtTest fixtures make one in init() and drop it in
// cleanup().
#include "PinnedMoment.h"
#include "TempDir.h"

#include <optional>

class TTestWorkspace : public TempDir {
public:
    explicit TTestWorkspace(std::optional<TDateTime> AMoment = std::nullopt)
    {
        if (AMoment) FClock.emplace(*AMoment);
    }

private:
    ScopedCurrentDir FCurrentDir{path()};
    TPinnedSettings FSettings;
    std::optional<TPinnedClock> FClock;
};
