/*
 * Parses a VTODO's lines with libical and draws from them the task's values and the form of each
 * date. ViewOf does the work: texts pass through AsTaskFileHolds, dates through ReadDate with the
 * VTODO's zones, and a missing end is worked out from the duration. ReadTodo hands out just the
 * Reading part, while the writer uses the whole view to tell which fields changed.
 */
#include "ical/IcalParsing.h"
#include "ical/TodoView.h"
#include "platform/AnsiText.h"

namespace {

// Looks at the first property of the kind alone. The text belongs to the component, so it must be
// copied before the component is freed.
const char* TextOf(icalcomponent* ATodo, icalproperty_kind AKind)
{
    icalproperty* property = icalcomponent_get_first_property(ATodo, AKind);
    icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    return value && icalvalue_isa(value) == ICAL_TEXT_VALUE ? icalvalue_get_text(value) : nullptr;
}

// X-ZM-NAME, whether it came as an X value (the usual) or with VALUE=TEXT.
std::string NameOf(icalcomponent* ATodo)
{
    // The first property of that name decides, even when its value is empty or of another type.
    for (icalproperty* property = icalcomponent_get_first_property(ATodo, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(ATodo, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(property);
        if (!name || !SameNameIgnoringCase(name, TodoProperty::Name)) continue;
        icalvalue* value = icalproperty_get_value(property);
        const char* text = nullptr;
        if (value && icalvalue_isa(value) == ICAL_X_VALUE) text = icalvalue_get_x(value);
        if (value && icalvalue_isa(value) == ICAL_TEXT_VALUE) text = icalvalue_get_text(value);
        return text ? text : "";
    }
    return {};
}

std::string OrEmpty(const char* AText)
{
    return AText ? AText : "";
}

} // namespace

std::u16string AsTaskFileHolds(std::string_view AUtf8)
{
    std::string oneLine;
    oneLine.reserve(AUtf8.size());
    for (std::size_t i = 0; i < AUtf8.size(); ++i) {
        const char c = AUtf8[i];
        // Dropping the CR leaves the LF to become the blank, so "a\r\nb" reads as "a b" and not
        // with two blanks.
        if (c == '\r' && i + 1 < AUtf8.size() && AUtf8[i + 1] == '\n') continue; // CR LF is one break
        oneLine.push_back(c == '\r' || c == '\n' ? ' ' : c);
    }
    // The trip through the code page and back gives the text the task file would return, so an
    // untouched field compares equal later.
    return AnsiToWide(WideToAnsi(Utf8ToWide(oneLine)));
}

TTodoView ViewOf(const TVTodo& ATodo, const TZoneTable& AZones)
{
    TTodoView view;
    // Here and on a failed parse the caller gets a view without UID, texts or dates, still marked
    // Listed.
    if (ATodo.Empty()) return view;
    const TIcalComponentPtr todo = ParseComponent(ATodo.Lines, 0, ATodo.Lines.size() - 1);
    if (!todo || icalcomponent_isa(todo.get()) != ICAL_VTODO_COMPONENT) return view;
    TTodoReading& reading = view.Reading;
    reading.Uid = OrEmpty(icalcomponent_get_uid(todo.get()));
    reading.Fields.Title = AsTaskFileHolds(OrEmpty(TextOf(todo.get(), ICAL_SUMMARY_PROPERTY)));
    reading.Fields.Description = AsTaskFileHolds(OrEmpty(TextOf(todo.get(), ICAL_DESCRIPTION_PROPERTY)));
    reading.Fields.Name = AsTaskFileHolds(NameOf(todo.get()));
    view.Start = ReadDate(icalcomponent_get_first_property(todo.get(), ICAL_DTSTART_PROPERTY), AZones);
    view.End = ReadDate(icalcomponent_get_first_property(todo.get(), ICAL_DUE_PROPERTY), AZones);
    icalproperty* duration = icalcomponent_get_first_property(todo.get(), ICAL_DURATION_PROPERTY);
    // A DUE that read as the zero date counts as missing here, and without a start there is
    // nothing to add the duration to.
    if (!view.End.Local && duration && view.Start.Local) {
        const int seconds = icaldurationtype_as_int(icalproperty_get_duration(duration));
        // Date values count in days: 5400 seconds add 0.0625. The end takes the start's form,
        // having none of its own.
        view.End = {view.Start.Local + seconds / 86400.0, view.Start.Form};
        view.EndFromDuration = true;
    }
    reading.Fields.DateTimeStart = view.Start.Local;
    reading.Fields.DateTimeEnd = view.End.Local;
    const icalproperty_status status = icalcomponent_get_status(todo.get());
    // A VTODO without STATUS is listed.
    reading.Listed = status != ICAL_STATUS_COMPLETED && status != ICAL_STATUS_CANCELLED;
    return view;
}

TTodoReading ReadTodo(const TVTodo& ATodo)
{
    // The temporary zone table lives until the whole expression is done, and Reading leaves by
    // value.
    return ViewOf(ATodo, TZoneTable(ATodo.Zones)).Reading;
}
