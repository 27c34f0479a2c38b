#pragma once
// `ZM_Tasks --sync`: one sync of the task file of the current folder (or,
// with --data-home, of the data folder) with the server the settings name,
// without a window. It prints one line: on stdout the counts (sent,
// received, conflicts) when the sync completed, conflicts included; on
// stderr why it could not complete or refused; and ends with SyncExit's
// code. A server that lost many items deletes nothing here: the command
// refuses and says why. While a window keeps that task file, the command
// leaves the file to it.
#include <string>
#include <vector>

inline constexpr const char* kSyncSwitch = "--sync";

namespace SyncExit {
inline constexpr int Done = 0;
inline constexpr int Refused = 65;      // the server lost many items; nothing was deleted
inline constexpr int Unavailable = 69;  // the server could not be reached or refused a step
inline constexpr int TasksFailed = 74;  // the task file could not be read or written
inline constexpr int Busy = 75;         // a running session keeps the task file
inline constexpr int NotSetUp = 78;     // no server in the settings
} // namespace SyncExit

bool AsksForSync(const std::vector<std::string>& AParams);

// Runs the sync (a QCoreApplication must exist): the exit code.
int RunSyncCommand(bool ADataHome);
