#pragma once
// The client's log hook: one line per step (each request with its status and
// time, each fallback), never the password and never a task's text. The sync
// engine routes the lines to the program's log set.
#include <QString>

#include <functional>

enum class TCalDavLogLevel { Information, Warning, Error };

using TCalDavLogger = std::function<void(TCalDavLogLevel, const QString&)>;
