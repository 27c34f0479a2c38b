// What a server refuses from a client, and the one-line form of a message.
#include "ArgumentChecks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ArgumentChecksTest, Names)
{
    struct TCase {
        QString Name;
        const char* Error; // empty when the name is taken
    };
    // A name of exactly the limit is taken, one character more is refused with an error of its
    // own. QStringLiteral takes its length from the literal, so the NUL stays inside the name; a
    // conversion from a plain C string would stop before it.
    const std::vector<TCase> cases = {
        {QStringLiteral("ZM_Tasks"), ""},
        {QString::fromUtf8("Задачи"), ""},
        {QString(kMaxClientNameLength, u'n'), ""},
        {QString(), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QString(kMaxClientNameLength + 1, u'n'), "org.freedesktop.DBus.Error.LimitsExceeded"},
        {QStringLiteral("two\nlines"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QStringLiteral("nul\0inside"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QString::fromUtf8("next\u0085line"), "org.freedesktop.DBus.Error.InvalidArgs"},
        {QString::fromUtf8("line\u2028separator"), "org.freedesktop.DBus.Error.InvalidArgs"},
    };
    for (const TCase& c : cases) {
        // No answer means the name is taken; it is compared as an empty string.
        const std::optional<TBusAnswer> refused = CheckName(c.Name);
        EXPECT_EQ(refused ? refused->ErrorName.toStdString() : std::string(), c.Error) << c.Name.toStdString();
    }
}

TEST(ArgumentChecksTest, TextUpToItsLimit)
{
    EXPECT_FALSE(CheckText(QString(kMaxMessageLength, u'x')));
    const std::optional<TBusAnswer> refused = CheckText(QString(kMaxMessageLength + 1, u'x'));
    // Ends the test here if nothing was refused, since the next line dereferences the answer.
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->ErrorName, "org.freedesktop.DBus.Error.LimitsExceeded");
}

TEST(ArgumentChecksTest, OneLine)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("plain text"), QStringLiteral("plain text")},
        {QStringLiteral("a\nb\r\n"), QStringLiteral("a\\x0Ab\\x0D\\x0A")},
        {QStringLiteral("C:\\dir\tx"), QStringLiteral("C:\\x5Cdir\\x09x")},
        {QString::fromUtf8("Ошибка \u007F"), QString::fromUtf8("Ошибка \\x7F")},
        {QString::fromUtf8("\uFFFD"), QString::fromUtf8("\uFFFD")},
        // C1 controls (NEL, CSI) and the line and paragraph separators break
        // or steer a line as much as LF does.
        {QString::fromUtf8("a\u0085b\u009B31m"), QStringLiteral("a\\x85b\\x9B31m")},
        {QString::fromUtf8("a\u2028b\u2029c"), QStringLiteral("a\\u2028b\\u2029c")},
        {QString::fromUtf8("\u00A0\u00E9"), QString::fromUtf8("\u00A0\u00E9")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(OneLine(in), out) << in.toStdString();
}

} // namespace
