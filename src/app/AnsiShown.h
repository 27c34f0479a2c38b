#pragma once
// The windows show and take texts as the ANSI code page has them, so what the
// user sees is what the task file keeps: a character the code page lacks
// shows as '?' at once instead of changing at the next start.
#include "platform/AnsiText.h"

#include <QList>
#include <QSet>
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

// Appends to ALacking the characters of AText that the code page cannot hold
// and ALacking does not name yet, in the order they first appear.
inline void AddAnsiLacking(QList<char32_t>& ALacking, const QString& AText)
{
    if (AnsiShown(AText.toStdU16String()) == AText) return; // the common case, in one pass
    QSet<char32_t> seen(ALacking.begin(), ALacking.end());
    for (const char32_t character : AText.toUcs4()) {
        if (seen.contains(character)) continue;
        seen.insert(character);
        const QString alone = QString::fromUcs4(&character, 1);
        if (AnsiShown(alone.toStdU16String()) != alone) ALacking.append(character);
    }
}
