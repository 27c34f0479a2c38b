/*
 * Screens names and texts from bus clients, giving an error answer for the first broken rule and
 * an empty optional otherwise, and escapes texts using the same control character test by which
 * names are refused.
 */
#include "ArgumentChecks.h"

#include <algorithm>

namespace {

const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kLimitsExceeded = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");

// C0 and C1 controls (U+0085 among them), DEL, and the line and paragraph
// separators: whatever a reader may take for the end of a line or a command.
bool IsControl(QChar c)
{
    const char16_t u = c.unicode();
    return u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x2028 || u == 0x2029;
}

QString Escaped(QChar c)
{
    const char16_t u = c.unicode();
    if (u <= 0xFF) return QStringLiteral("\\x") + QString::number(u, 16).toUpper().rightJustified(2, u'0');
    return QStringLiteral("\\u") + QString::number(u, 16).toUpper().rightJustified(4, u'0');
}

} // namespace

std::optional<TBusAnswer> CheckName(const QString& AName)
{
    if (AName.isEmpty()) return TBusAnswer::Error(kInvalidArgs, QStringLiteral("the name is empty"));
    if (AName.size() > kMaxClientNameLength)
        return TBusAnswer::Error(kLimitsExceeded,
                                 QStringLiteral("the name is longer than %1 characters").arg(kMaxClientNameLength));
    for (QChar c : AName)
        if (IsControl(c)) return TBusAnswer::Error(kInvalidArgs, QStringLiteral("the name holds a control character"));
    return std::nullopt;
}

std::optional<TBusAnswer> CheckText(const QString& AText)
{
    if (AText.size() > kMaxMessageLength)
        return TBusAnswer::Error(kLimitsExceeded,
                                 QStringLiteral("the text is longer than %1 characters").arg(kMaxMessageLength));
    return std::nullopt;
}

QString OneLine(const QString& AText)
{
    // The backslash counts too, or a sent backslash followed by x0A would look like an escaped
    // line feed; it comes out as \x5Cx0A instead.
    if (std::none_of(AText.begin(), AText.end(), [](QChar c) { return IsControl(c) || c == u'\\'; })) return AText;
    QString line;
    line.reserve(AText.size());
    for (QChar c : AText) {
        if (IsControl(c) || c == u'\\') line += Escaped(c);
        else line += c;
    }
    return line;
}
