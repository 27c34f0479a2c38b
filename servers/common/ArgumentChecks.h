#pragma once
// Limits on what a client may hand a server, and the one-line form of a text
// for a line-based file. A text over its limit is refused, never cut short
// silently, so the client learns that it was not kept.
#include "BusService.h"

#include <QString>

#include <optional>

inline constexpr int kMaxClientNameLength = 256;
inline constexpr int kMaxMessageLength = 64 * 1024;

// An error answer when AName (a client's or module's name) is empty, longer
// than kMaxClientNameLength or holds a control character (as OneLine counts
// them); empty when it is fine.
std::optional<TBusAnswer> CheckName(const QString& AName);
// An error answer when AText is longer than kMaxMessageLength.
std::optional<TBusAnswer> CheckText(const QString& AText);

// AText on one line: C0 and C1 control characters (line breaks and U+0085
// included), DEL and the backslash written as \xHH, the line and paragraph
// separators U+2028 and U+2029 as \uHHHH, so one message is one line and
// reads back as sent.
QString OneLine(const QString& AText);
