#include "ArgumentChecks.h"

#include <algorithm>

namespace {

const QString kInvalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
const QString kLimitsExceeded = QStringLiteral("org.freedesktop.DBus.Error.LimitsExceeded");

bool IsControl(QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; }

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
    if (std::none_of(AText.begin(), AText.end(), [](QChar c) { return IsControl(c) || c == u'\\'; })) return AText;
    QString line;
    line.reserve(AText.size());
    for (QChar c : AText) {
        if (IsControl(c) || c == u'\\')
            line += QStringLiteral("\\x") + QString::number(c.unicode(), 16).toUpper().rightJustified(2, u'0');
        else
            line += c;
    }
    return line;
}
