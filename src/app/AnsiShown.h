#pragma once
// The windows show and take texts as the ANSI code page has them, so what the
// user sees is what the task file keeps: a character the code page lacks
// shows as '?' at once instead of changing at the next start.
#include "platform/AnsiText.h"

#include <QString>

#include <string>
#include <string_view>

// A wide text narrowed to the code page, as a window shows it.
inline QString AnsiShown(std::u16string_view AText)
{
    return QString::fromStdU16String(AnsiToWide(WideToAnsi(AText)));
}

// A window's text widened back from the code page, as a task keeps it.
inline std::u16string AnsiStored(const QString& AText)
{
    return AnsiToWide(WideToAnsi(AText.toStdU16String()));
}
