#pragma once
// `ZM_Tasks --sync`: one sync of the task file of the current folder (or,
// with --data-home, of the data folder) with the server the settings name,
// without a window. It prints one line: on stdout the counts (sent,
// received, conflicts) when the sync completed, conflicts included; on
// stderr why it could not complete or refused; and ends with SyncExit's
// code. A server that lost many items deletes nothing here: the command
// refuses and says why. While a window keeps that task file, the command
// hands the sync to it (the window's user is asked about lost items, as for
// any sync there) and prints its answer the same way; a window that does not
// answer within kSyncAnswerPatience ends it with Busy.
#include "sync/SyncReport.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

inline constexpr const char* kSyncSwitch = "--sync";
// The job word a later start hands to the running window.
inline constexpr char kSyncJob[] = "sync";
// Long enough for a sync of a large list over a slow line (each request is
// bounded on its own) and for the window's user to answer a question.
inline constexpr std::chrono::minutes kSyncAnswerPatience{5};

namespace SyncExit {
inline constexpr int Done = 0;
inline constexpr int Refused = 65;      // the server lost many items; nothing was deleted
inline constexpr int Unavailable = 69;  // the server could not be reached or refused a step
inline constexpr int TasksFailed = 74;  // the task file could not be read or written
inline constexpr int Busy = 75;         // a running window keeps the task file and did not answer
inline constexpr int NotSetUp = 78;     // no server in the settings
} // namespace SyncExit

bool AsksForSync(const std::vector<std::string>& AParams);

// The exit code a sync that ended so has.
int SyncExitCode(const TSyncReport& AReport);
// A report, or a failure before or after the sync, as the running window
// answers a handed sync: the exit code and the one line.
QByteArray EncodeSyncAnswer(int AExitCode, const QString& ALine);

// Runs the sync (a QCoreApplication must exist): the exit code.
int RunSyncCommand(bool ADataHome);
