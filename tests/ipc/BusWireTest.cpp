// The wire rule: object paths, strings that are not valid UTF-16, how a reply
// spreads over the result and the by-reference arguments, and what each D-Bus
// error stands for.
#include "ipc/BusWire.h"

#include <QDBusVariant>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BusWireTest, ObjectPathOfBusName)
{
    // Each dot starts a new path element behind a leading slash, while underscores stay:
    // "OML_LogSystem.Service_Work" has one dot and gives two elements.
    EXPECT_EQ(BusObjectPath("OML_LogSystem.Service_Work"), "/OML_LogSystem/Service_Work");
    EXPECT_EQ(BusObjectPath("ZM.ClassId.C5DBCA232_DF88_4197_85C8_18ABFDD3E40B"),
              "/ZM/ClassId/C5DBCA232_DF88_4197_85C8_18ABFDD3E40B");
    // A hyphen is legal in a bus name but not in an element of an object path, so it turns into an
    // underscore.
    EXPECT_EQ(BusObjectPath("org.my-app.Service"), "/org/my_app/Service");
}

TEST(BusWireTest, LoneSurrogatesBecomeReplacementCharacters)
{
    struct TCase {
        std::u16string In;
        std::u16string Out;
    };
    // Each unpaired unit gives exactly one U+FFFD and its neighbours stay. U+1F600 is the pair
    // D83D DE00 and passes whole. The last row holds the same two units in reverse order, which is
    // no pair, so two replacements come out.
    const std::vector<TCase> cases = {
        {u"plain", u"plain"},
        {u"Задачи", u"Задачи"},
        {u"\U0001F600 pair", u"\U0001F600 pair"},
        {std::u16string{u'a', char16_t(0xD800), u'b'}, u"a\uFFFDb"},
        {std::u16string{char16_t(0xDC00), u'x'}, u"\uFFFDx"},
        {std::u16string{u'x', char16_t(0xD83D)}, u"x\uFFFD"},
        {std::u16string{char16_t(0xDE00), char16_t(0xD83D)}, u"\uFFFD\uFFFD"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FromBusString(ToBusString(c.In)), c.Out);
}

TEST(BusWireTest, ArgumentsTheWireCarries)
{
    // The shift by 40 gives 1099511627776, too large for 32 bits, so this argument has to travel
    // as qlonglong while 7 goes as a plain int.
    std::vector<TVariantArg> args = {{TVariant(7)},       {TVariant(std::int64_t(1) << 40)}, {TVariant(2.5)},
                                     {TVariant(true)},    {TVariant(u"текст")}};
    QList<QVariant> values;
    // These two checks assert because the lines below index values and would read past its end
    // after a failure.
    ASSERT_EQ(ToBusArguments(args, values), S_OK);
    ASSERT_EQ(values.size(), 5);
    EXPECT_EQ(values[0].metaType(), QMetaType::fromType<int>());
    EXPECT_EQ(values[1].metaType(), QMetaType::fromType<qlonglong>());
    EXPECT_EQ(values[2].metaType(), QMetaType::fromType<double>());
    EXPECT_EQ(values[3].metaType(), QMetaType::fromType<bool>());
    EXPECT_EQ(values[4].toString(), QString::fromUtf8("текст"));

    // One empty variant makes the whole call fail, even though the argument before it could be
    // sent.
    std::vector<TVariantArg> empty = {{TVariant(1)}, {TVariant()}};
    EXPECT_EQ(ToBusArguments(empty, values), DISP_E_TYPEMISMATCH);
}

TEST(BusWireTest, ReplyValuesRead)
{
    struct TCase {
        QVariant In;
        bool Read;
        TVariant Out;
    };
    // Narrow integers widen to int. An unsigned 7 fits an int, but 3000000000 is above 2147483647
    // and is read as 64-bit. 1 << 63 is one more than the largest signed 64-bit value, so it is
    // refused, not wrapped to a negative number. A QDBusVariant is opened and its content read,
    // while a string list has no counterpart.
    const std::vector<TCase> cases = {
        {QVariant::fromValue(uchar(200)), true, TVariant(200)},
        {QVariant::fromValue(short(-5)), true, TVariant(-5)},
        {QVariant::fromValue(uint(7)), true, TVariant(7)},
        {QVariant::fromValue(uint(3000000000u)), true, TVariant(std::int64_t(3000000000))},
        {QVariant::fromValue(qulonglong(1) << 63), false, {}},
        {QVariant::fromValue(qlonglong(-1)), true, TVariant(std::int64_t(-1))},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(QStringLiteral("in")))), true, TVariant(u"in")},
        {QVariant::fromValue(QStringList{QStringLiteral("a")}), false, {}},
    };
    for (const TCase& c : cases) {
        TVariant out;
        EXPECT_EQ(FromBusValue(c.In, out), c.Read) << c.In.typeName();
        // After a refusal only the answer false is checked, not what is left in out.
        if (c.Read) {
            EXPECT_EQ(out, c.Out) << c.In.typeName();
        }
    }
}

// Two arguments, the second by reference, against replies of each length.
TEST(BusWireTest, ReplySpreadsOverResultAndByReferenceArguments)
{
    struct TCase {
        QList<QVariant> Reply;
        HRESULT Status;
        TVariant Result;
        TVariant ByRef;
    };
    // A lone value goes to the by-reference argument and the result stays empty. With two values
    // the first is the result and the second goes to the argument. Three are more than both can
    // take. In the last row true could be read, yet the result stays empty: a failure stores
    // nothing.
    const std::vector<TCase> cases = {
        {{}, S_OK, {}, TVariant(1)},
        {{QVariant(5)}, S_OK, {}, TVariant(5)},
        {{QVariant(true), QVariant(6)}, S_OK, TVariant(true), TVariant(6)},
        {{QVariant(1), QVariant(2), QVariant(3)}, DISP_E_BADPARAMCOUNT, {}, TVariant(1)},
        {{QVariant(true), QVariant::fromValue(QStringList())}, DISP_E_TYPEMISMATCH, {}, TVariant(1)},
    };
    for (const TCase& c : cases) {
        // Built anew for each case, since a reply overwrites the by-reference value and the
        // failing rows expect the starting 1.
        std::vector<TVariantArg> args = {{TVariant(u"name")}, {TVariant(1), true}};
        TVariant result;
        EXPECT_EQ(FromBusReply(c.Reply, args, &result), c.Status) << c.Reply.size();
        EXPECT_EQ(result, c.Result) << c.Reply.size();
        EXPECT_EQ(args[1].Value, c.ByRef) << c.Reply.size();
        EXPECT_EQ(args[0].Value, TVariant(u"name"));
    }
}

TEST(BusWireTest, StatusOfEachError)
{
    struct TCase {
        const char* Name;
        HRESULT Status;
    };
    // Several error names may share one status. A ZM.Error name carries the status itself as H and
    // eight hexadecimal digits; a malformed one falls back to E_FAIL, as does an unknown name.
    const std::vector<TCase> cases = {
        {"org.freedesktop.DBus.Error.ServiceUnknown", REGDB_E_CLASSNOTREG},
        {"org.freedesktop.DBus.Error.NameHasNoOwner", REGDB_E_CLASSNOTREG},
        {"org.freedesktop.DBus.Error.Spawn.ChildExited", CO_E_SERVER_EXEC_FAILURE},
        {"org.freedesktop.DBus.Error.NoReply", RPC_E_TIMEOUT},
        {"org.freedesktop.DBus.Error.Timeout", RPC_E_TIMEOUT},
        {"org.freedesktop.DBus.Error.Disconnected", RPC_E_DISCONNECTED},
        {"org.freedesktop.DBus.Error.UnknownMethod", DISP_E_UNKNOWNNAME},
        {"org.freedesktop.DBus.Error.UnknownInterface", E_NOINTERFACE},
        {"org.freedesktop.DBus.Error.InvalidArgs", DISP_E_TYPEMISMATCH},
        {"org.freedesktop.DBus.Error.LimitsExceeded", E_INVALIDARG},
        {"org.freedesktop.DBus.Error.AccessDenied", E_ACCESSDENIED},
        {"ZM.Error.H80070057", E_INVALIDARG},
        {"ZM.Error.H00000001", E_FAIL},       // a success status is no error
        {"ZM.Error.H8007005", E_FAIL},        // seven digits
        {"ZM.Error.HXYZ00000", E_FAIL},
        {"com.example.Whatever", E_FAIL},
    };
    for (const TCase& c : cases) EXPECT_EQ(StatusOfBusError(QLatin1String(c.Name)), c.Status) << c.Name;
    // The name made from a status must read back as that same status, so both directions have to
    // agree on the format.
    EXPECT_EQ(StatusOfBusError(BusErrorOfStatus(DISP_E_TYPEMISMATCH)), DISP_E_TYPEMISMATCH);
}

} // namespace
