/*
 * Translates between variants and D-Bus values, and between statuses and D-Bus error names,
 * without any bus traffic. For an outgoing call the arguments are converted one by one and the
 * first unsupported one stops the conversion; for a reply the values are counted and converted in
 * full before being handed out. Strings are repaired on the way out only. The functions share no
 * changing state, so they can run on several threads as long as the callers' arguments are not
 * shared.
 */
#include "ipc/BusWire.h"

#include <QDBusObjectPath>
#include <QDBusSignature>
#include <QDBusVariant>

#include <cstdint>
#include <limits>

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// 2147483647 stays a 32-bit integer and 2147483648 becomes a 64-bit one, so a large 'u' does not
// turn negative.
TVariant FromUnsigned(std::uint64_t AValue)
{
    if (AValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
        return TVariant(static_cast<std::int32_t>(AValue));
    return TVariant(static_cast<std::int64_t>(AValue));
}

struct TErrorStatus {
    const char* Name;
    HRESULT Status;
};

// Names are compared whole, so the order of entries does not matter. Error families known by a
// prefix are handled in StatusOfBusError after this table.
constexpr TErrorStatus kErrorStatuses[] = {
    {"org.freedesktop.DBus.Error.ServiceUnknown", REGDB_E_CLASSNOTREG},
    {"org.freedesktop.DBus.Error.NameHasNoOwner", REGDB_E_CLASSNOTREG},
    {"org.freedesktop.DBus.Error.NoReply", RPC_E_TIMEOUT},
    {"org.freedesktop.DBus.Error.Timeout", RPC_E_TIMEOUT},
    {"org.freedesktop.DBus.Error.TimedOut", RPC_E_TIMEOUT},
    {"org.freedesktop.DBus.Error.Disconnected", RPC_E_DISCONNECTED},
    {"org.freedesktop.DBus.Error.UnknownMethod", DISP_E_UNKNOWNNAME},
    {"org.freedesktop.DBus.Error.UnknownInterface", E_NOINTERFACE},
    {"org.freedesktop.DBus.Error.UnknownObject", E_NOINTERFACE},
    {"org.freedesktop.DBus.Error.InvalidArgs", DISP_E_TYPEMISMATCH},
    {"org.freedesktop.DBus.Error.InvalidSignature", DISP_E_TYPEMISMATCH},
    {"org.freedesktop.DBus.Error.LimitsExceeded", E_INVALIDARG},
    {"org.freedesktop.DBus.Error.AccessDenied", E_ACCESSDENIED},
};

} // namespace

// A D-Bus path element may hold only letters, digits and '_', so the '-' a bus name allows has to
// be replaced. The mapping cannot be reversed: "A.b-c" and "A.b_c" both give "/A/b_c".
QString BusObjectPath(std::string_view ABusName)
{
    QString path = QStringLiteral("/");
    for (char c : ABusName) path += c == '.' ? QChar('/') : c == '-' ? QChar('_') : QChar::fromLatin1(c);
    return path;
}

QString ToBusString(std::u16string_view AText)
{
    // Each input unit yields exactly one output unit, so the length is known beforehand and the
    // loop fills the whole uninitialized buffer.
    QString text(static_cast<qsizetype>(AText.size()), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i];
        // A valid pair is copied as two units and skipped together. D83D DE00 stays as it is,
        // while D83D 0041 becomes FFFD 0041; a high surrogate at the very end is also replaced.
        if (IsHighSurrogate(c) && i + 1 < AText.size() && IsLowSurrogate(AText[i + 1])) {
            out[i] = c;
            out[i + 1] = AText[i + 1];
            ++i;
        } else {
            out[i] = IsHighSurrogate(c) || IsLowSurrogate(c) ? u'\uFFFD' : c;
        }
    }
    return text;
}

std::u16string FromBusString(const QString& AText)
{
    // The explicit length keeps embedded null characters.
    return std::u16string(reinterpret_cast<const char16_t*>(AText.utf16()), static_cast<std::size_t>(AText.size()));
}

bool ToBusValue(const TVariant& AValue, QVariant& AOut)
{
    switch (AValue.VarType()) {
    case varInteger: AOut = QVariant::fromValue(AValue.AsInteger()); return true;
    // std::int64_t may be long, which Qt treats as a type other than qlonglong; QtDBus sends
    // qlonglong as 'x'.
    case varInt64: AOut = QVariant::fromValue(static_cast<qlonglong>(AValue.AsInt64())); return true;
    case varDouble: AOut = QVariant::fromValue(AValue.AsDouble()); return true;
    case varBoolean: AOut = QVariant::fromValue(AValue.AsBoolean()); return true;
    case varOleStr: AOut = QVariant::fromValue(ToBusString(AValue.AsString())); return true;
    case varEmpty: break;
    }
    return false;
}

bool FromBusValue(const QVariant& AValue, TVariant& AOut)
{
    switch (AValue.metaType().id()) {
    case QMetaType::UChar: AOut = TVariant(static_cast<std::int32_t>(AValue.value<uchar>())); return true;
    case QMetaType::Short: AOut = TVariant(static_cast<std::int32_t>(AValue.value<short>())); return true;
    case QMetaType::UShort: AOut = TVariant(static_cast<std::int32_t>(AValue.value<ushort>())); return true;
    case QMetaType::Int: AOut = TVariant(static_cast<std::int32_t>(AValue.toInt())); return true;
    case QMetaType::UInt: AOut = FromUnsigned(AValue.toUInt()); return true;
    case QMetaType::LongLong: AOut = TVariant(static_cast<std::int64_t>(AValue.toLongLong())); return true;
    case QMetaType::ULongLong: {
        const qulonglong value = AValue.toULongLong();
        // Refused rather than wrapped: 2^63 would otherwise come out as a negative number.
        if (value > static_cast<qulonglong>(std::numeric_limits<std::int64_t>::max())) return false;
        AOut = TVariant(static_cast<std::int64_t>(value));
        return true;
    }
    case QMetaType::Double: AOut = TVariant(AValue.toDouble()); return true;
    case QMetaType::Bool: AOut = TVariant(AValue.toBool()); return true;
    case QMetaType::QString: AOut = TVariant(FromBusString(AValue.toString())); return true;
    default: break;
    }
    // The QtDBus types have no constant id for the switch, so they are compared by metatype. A
    // variant inside a variant is unwrapped by recursion until a plain value or an unsupported
    // type is reached.
    if (AValue.metaType() == QMetaType::fromType<QDBusVariant>())
        return FromBusValue(AValue.value<QDBusVariant>().variant(), AOut);
    if (AValue.metaType() == QMetaType::fromType<QDBusObjectPath>()) {
        AOut = TVariant(FromBusString(AValue.value<QDBusObjectPath>().path()));
        return true;
    }
    if (AValue.metaType() == QMetaType::fromType<QDBusSignature>()) {
        AOut = TVariant(FromBusString(AValue.value<QDBusSignature>().signature()));
        return true;
    }
    return false;
}

HRESULT ToBusArguments(TVariantArgs AArgs, QList<QVariant>& AOut)
{
    AOut.clear();
    AOut.reserve(static_cast<qsizetype>(AArgs.size()));
    for (const TVariantArg& arg : AArgs) {
        QVariant value;
        // On failure AOut keeps the values converted so far, so the caller must not send it.
        if (!ToBusValue(arg.Value, value)) return DISP_E_TYPEMISMATCH;
        AOut.push_back(std::move(value));
    }
    return S_OK;
}

// With two by-reference arguments, a reply of three values gives values[0] to the result and
// values[1] and values[2] to the arguments in order. Two values leave *AResult untouched, and a
// single value is refused.
HRESULT FromBusReply(const QList<QVariant>& AReply, TVariantArgs AArgs, TVariant* AResult)
{
    std::size_t byRef = 0;
    for (const TVariantArg& arg : AArgs) byRef += arg.ByRef ? 1 : 0;
    const std::size_t count = static_cast<std::size_t>(AReply.size());
    if (count != 0 && count != byRef && count != byRef + 1) return DISP_E_BADPARAMCOUNT;

    // Every value is read before any argument changes, so a failure leaves
    // the arguments as they were.
    std::vector<TVariant> values(count);
    for (std::size_t i = 0; i < count; ++i)
        if (!FromBusValue(AReply[static_cast<qsizetype>(i)], values[i])) return DISP_E_TYPEMISMATCH;

    std::size_t next = 0;
    if (count == byRef + 1) {
        // A caller that passes no AResult drops the result, but its slot is still skipped so the
        // by-reference values stay aligned.
        if (AResult) *AResult = values[0];
        next = 1;
    }
    // An empty reply is accepted even with by-reference arguments; without this return the loop
    // would read past the end of values.
    if (count == 0) return S_OK;
    for (TVariantArg& arg : AArgs)
        if (arg.ByRef) arg.Value = std::move(values[next++]);
    return S_OK;
}

HRESULT StatusOfBusError(const QString& AErrorName)
{
    for (const TErrorStatus& entry : kErrorStatuses)
        if (AErrorName == QLatin1String(entry.Name)) return entry.Status;
    if (AErrorName.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."))) return CO_E_SERVER_EXEC_FAILURE;
    const QLatin1String prefix(kBusStatusErrorPrefix);
    // "ZM.Error.H80004005" has exactly eight digits after the prefix and yields 0x80004005. Bad
    // digits or a success code such as 00000000 fall through to E_FAIL, so an error reply is not
    // taken for success.
    if (AErrorName.startsWith(prefix) && AErrorName.size() == prefix.size() + 8) {
        bool ok = false;
        const HRESULT status = static_cast<HRESULT>(AErrorName.mid(prefix.size()).toUInt(&ok, 16));
        if (ok && Failed(status)) return status;
    }
    return E_FAIL;
}

QString BusErrorOfStatus(HRESULT AStatus)
{
    // The unsigned cast avoids a minus sign, and padding to eight digits meets the length
    // StatusOfBusError expects. toUpper applies to the digits alone, so the prefix keeps its case:
    // 0x8000000a gives "ZM.Error.H8000000A".
    return QLatin1String(kBusStatusErrorPrefix) +
           QStringLiteral("%1").arg(static_cast<std::uint32_t>(AStatus), 8, 16, QChar('0')).toUpper();
}
