/*
 * Passes content lines through libical's parser and turns properties back into lines.
 * ParseComponent does the parsing for both whole components and single properties, the latter
 * wrapped in a holder component. The readers and writers of X- and UID lines try the short cut
 * first and fall back on libical when it gives no result, so the two ways have to agree on every
 * line the short cut accepts.
 */
#include "ical/IcalParsing.h"

#include "ical/PlainLines.h"

namespace {

// Damaged data is libical's to report inside the component (X-LIC-ERROR),
// never a reason to stop the program.
class TTolerantParsing {
public:
    // The error state is libical's and not one parser's, so the old value is kept here and put
    // back however the scope is left.
    TTolerantParsing() : FOld(icalerror_get_error_state(ICAL_MALFORMEDDATA_ERROR))
    {
        icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, ICAL_ERROR_NONFATAL);
    }
    ~TTolerantParsing() { icalerror_set_error_state(ICAL_MALFORMEDDATA_ERROR, FOld); }
    TTolerantParsing(const TTolerantParsing&) = delete;
    TTolerantParsing& operator=(const TTolerantParsing&) = delete;

private:
    icalerrorstate FOld;
};

// The line is taken by value because libical wants a writable buffer; the caller's lines stay
// untouched.
icalcomponent* AddLine(icalparser* AParser, std::string ALine)
{
    return icalparser_add_line(AParser, ALine.data());
}

} // namespace

TIcalComponentPtr ParseComponent(const TContentLines& ALines, std::size_t AFirst, std::size_t ALast)
{
    const TTolerantParsing tolerant;
    TIcalParserPtr parser(icalparser_new());
    TIcalComponentPtr result;
    // ALast is included, and an ALast past the end stops at the last line.
    for (std::size_t i = AFirst; i <= ALast && i < ALines.size(); ++i) {
        TIcalComponentPtr done(AddLine(parser.get(), ALines[i]));
        // The parser returns a component only once its outermost END arrives. The first one is
        // kept, and a later one is freed with its handle.
        if (done && !result) result = std::move(done);
    }
    // Lines that leave a component open give nothing: what libical holds of
    // them goes with the parser (its own cleaning would hand out a component
    // it also frees).
    return result;
}

TIcalPropertyPtr ParseProperty(std::string_view ALine)
{
    if (HasName(ALine, "BEGIN") || HasName(ALine, "END")) return nullptr; // no property: it would open or close the holder
    const TContentLines lines{"BEGIN:X-ZM-LINE", std::string(ALine), "END:X-ZM-LINE"};
    const TIcalComponentPtr holder = ParseComponent(lines, 0, lines.size() - 1);
    if (!holder) return nullptr;
    icalproperty* property = icalcomponent_get_first_property(holder.get(), ICAL_ANY_PROPERTY);
    // A line libical cannot read leaves an error property in the holder, which must not pass for
    // the property asked for.
    if (!property || icalproperty_isa(property) == ICAL_XLICERROR_PROPERTY) return nullptr;
    // The property has to leave the holder before the holder is freed, or it would be freed a
    // second time through the returned handle.
    icalcomponent_remove_property(holder.get(), property);
    return TIcalPropertyPtr(property);
}

std::string LineOf(icalproperty* AProperty)
{
    // libical may fold a long property over several lines; unfolding joins them into one again.
    const TContentLines lines = UnfoldContentLines(TakeIcalText(icalproperty_as_ical_string_r(AProperty)));
    return lines.empty() ? std::string() : lines.front();
}

std::string XPropertyLine(std::string_view AName, const std::string& AValue)
{
    if (std::optional<std::string> plain = PlainPropertyLine(AName, AValue, TPlainKind::XText)) return std::move(*plain);
    return XPropertyLineByLibical(AName, AValue);
}

std::string XPropertyLineByLibical(std::string_view AName, const std::string& AValue)
{
    const TIcalPropertyPtr property(icalproperty_new_x(AValue.c_str()));
    icalproperty_set_x_name(property.get(), std::string(AName).c_str());
    return LineOf(property.get());
}

std::string XPropertyValue(std::string_view ALine)
{
    if (const std::optional<std::string_view> plain = PlainPropertyValue(ALine, LineName(ALine), TPlainKind::XText);
        plain && ALine.starts_with("X-"))
        return std::string(*plain);
    return XPropertyValueByLibical(ALine);
}

std::string XPropertyValueByLibical(std::string_view ALine)
{
    const TIcalPropertyPtr property = ParseProperty(ALine);
    icalvalue* value = property ? icalproperty_get_value(property.get()) : nullptr;
    const char* text = value && icalvalue_isa(value) == ICAL_X_VALUE ? icalvalue_get_x(value) : nullptr;
    return text ? text : "";
}

std::string UidLine(const std::string& AUid)
{
    if (std::optional<std::string> plain = PlainPropertyLine("UID", AUid, TPlainKind::Text)) return std::move(*plain);
    return UidLineByLibical(AUid);
}

std::string UidOfLine(std::string_view ALine)
{
    if (const std::optional<std::string_view> plain = PlainPropertyValue(ALine, "UID", TPlainKind::Text))
        return std::string(*plain);
    return UidOfLineByLibical(ALine);
}

std::string UidLineByLibical(const std::string& AUid)
{
    // The temporary handle lives until the whole expression ends, so the property is still there
    // while LineOf reads it.
    return LineOf(TIcalPropertyPtr(icalproperty_new_uid(AUid.c_str())).get());
}

std::string UidOfLineByLibical(std::string_view ALine)
{
    const TIcalPropertyPtr uid = ParseProperty(ALine);
    // The kind is checked first, so a readable line of another property gives an empty UID.
    const char* text = uid && icalproperty_isa(uid.get()) == ICAL_UID_PROPERTY ? icalproperty_get_uid(uid.get()) : nullptr;
    return text ? text : "";
}
