/*
 * Writes a task back into its VTODO by editing single content lines, so what the user left alone
 * is not regenerated. WriteTodo starts from the last known VTODO or a minimal new one, reads it
 * with ViewOf before any edit, and compares the task with that reading. PutText and PutDate then
 * replace, add or remove lines through TOwnLines, with DatesOut settling both dates together first
 * because each can affect the other.
 */
#include "ical/ComponentParts.h"
#include "ical/IcalParsing.h"
#include "ical/TodoView.h"
#include "platform/AnsiText.h"

namespace {

// The VTODO's own property lines (not those of its VALARMs), edited by name.
class TOwnLines {
public:
    // Edits the caller's lines in place. Positions are worked out afresh in each call, since any
    // insertion or removal shifts them.
    explicit TOwnLines(TContentLines& ALines) : FLines(ALines) {}

    bool Has(std::string_view AName) const { return !IndexesOf(AName).empty(); }

    // ALine in place of the first line of AName, the others of that name gone;
    // without one, before the first nested component (or END).
    void Put(std::string_view AName, std::string ALine)
    {
        const std::vector<std::size_t> indexes = IndexesOf(AName);
        if (indexes.empty()) {
            FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(EndOfProperties()), std::move(ALine));
            return;
        }
        // The other lines of the name come after this one, so erasing them leaves its place
        // unchanged.
        FLines[indexes.front()] = std::move(ALine);
        EraseAll({indexes.begin() + 1, indexes.end()});
    }

    void Remove(std::string_view AName) { EraseAll(IndexesOf(AName)); }

    // Position 1 is right after BEGIN.
    void PutFirst(std::string ALine) { FLines.insert(FLines.begin() + 1, std::move(ALine)); }

private:
    // Leaves out the BEGIN and END lines. The lines must not be empty, or size() - 1 would wrap
    // around.
    std::vector<TComponentPart> Parts() const { return PartsOf(FLines, 1, FLines.size() - 1); }

    std::vector<std::size_t> IndexesOf(std::string_view AName) const
    {
        std::vector<std::size_t> indexes;
        for (const TComponentPart& part : Parts())
            if (!part.IsComponent() && HasName(FLines[part.First], AName)) indexes.push_back(part.First);
        return indexes;
    }

    std::size_t EndOfProperties() const
    {
        for (const TComponentPart& part : Parts())
            if (part.IsComponent()) return part.First;
        // Without a nested component this is the END line, so a new property goes in just before
        // it.
        return FLines.size() - 1;
    }

    void EraseAll(const std::vector<std::size_t>& AIndexes)
    {
        for (auto i = AIndexes.rbegin(); i != AIndexes.rend(); ++i)
            FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(*i));
    }

    TContentLines& FLines;
};

// Takes the property over, so it is freed once its line has been made.
std::string LineOf(TIcalPropertyPtr AProperty)
{
    return LineOf(AProperty.get());
}

TVTodo NewTodo(const std::string& AUid, std::time_t AStamp)
{
    icaltimetype stamp = icaltime_from_timet_with_zone(AStamp, 0, icaltimezone_get_utc_timezone());
    // The UTC zone on the value is what makes libical write the stamp with a trailing Z.
    stamp.zone = icaltimezone_get_utc_timezone();
    return {{"BEGIN:VTODO", UidLine(AUid.empty() ? NewUid() : AUid), LineOf(TIcalPropertyPtr(icalproperty_new_dtstamp(stamp))), "END:VTODO"},
            {}};
}

// A last known VTODO that fails this is not edited at all; WriteTodo builds a new one in its
// place.
bool IsVTodo(const TVTodo& ATodo)
{
    return ATodo.Lines.size() >= 2 && HasName(ATodo.Lines.front(), "BEGIN") &&
           ComponentNameOf(ATodo.Lines.front()) == "VTODO" && HasName(ATodo.Lines.back(), "END");
}

void PutText(TOwnLines& ALines, std::string_view AName, const std::u16string& AValue, const std::u16string& AWas)
{
    // AWas is the old text as the task file holds it. A title whose emoji was read as '?'
    // therefore still counts as unchanged, and its line keeps the emoji.
    if (AValue == AWas) return;
    if (AValue.empty()) {
        ALines.Remove(AName);
        return;
    }
    const std::string text = WideToUtf8(AValue);
    TIcalPropertyPtr property;
    if (AName == TodoProperty::Title) property.reset(icalproperty_new_summary(text.c_str()));
    if (AName == TodoProperty::Description) property.reset(icalproperty_new_description(text.c_str()));
    if (AName == TodoProperty::Name) {
        // libical creates an X property without a name, so the name has to be set before the line
        // is made.
        property.reset(icalproperty_new_x(text.c_str()));
        icalproperty_set_x_name(property.get(), std::string(AName).c_str());
    }
    ALines.Put(AName, LineOf(std::move(property)));
}

// One date as it is to go out.
struct TDateOut {
    TDateTime Value = 0;
    TDateForm Form;
    bool Changed = false;
};

void PutDate(TOwnLines& ALines, std::string_view AName, const TDateOut& ADate, const TZoneTable& AZones)
{
    if (!ADate.Changed) return;
    if (!ADate.Value) {
        ALines.Remove(AName);
        return;
    }
    const icaltimetype time = TimeInForm(ADate.Value, ADate.Form, AZones);
    TIcalPropertyPtr property(icalproperty_new(AName == TodoProperty::Start ? ICAL_DTSTART_PROPERTY : ICAL_DUE_PROPERTY));
    // The value's type follows the form: a date alone goes out as DATE, anything else as
    // DATE-TIME.
    icalproperty_set_value(property.get(), time.is_date ? icalvalue_new_date(time) : icalvalue_new_datetime(time));
    if (ADate.Form.Kind == TDateForm::TKind::Zoned)
        icalproperty_add_parameter(property.get(), icalparameter_new_tzid(ADate.Form.Tzid.c_str()));
    ALines.Put(AName, LineOf(std::move(property)));
}

bool IsDateOnly(const TDateOut& ADate)
{
    return ADate.Form.Kind == TDateForm::TKind::DateOnly;
}

// The two dates as they go out: DUE not before DTSTART, each in the form its
// property had (or the other's, for a date that had none), and one value type
// for both once either changed.
std::pair<TDateOut, TDateOut> DatesOut(const TTaskFields& ATask, const TTodoView& AView)
{
    TDateOut start{ATask.DateTimeStart, {}, false};
    TDateOut end{ATask.DateTimeEnd, {}, false};
    // Done before the comparisons below, so Changed refers to the value that really goes out. A
    // start at 10:00 with an end at 09:00 gives an end of 10:00.
    if (start.Value && end.Value && end.Value < start.Value) end.Value = start.Value;
    start.Changed = !SameSecond(start.Value, AView.Start.Local);
    // A moved start makes DURATION go, so the end must be written even if it is the same. With
    // DTSTART 10:00 and one hour, moving the start to 10:30 and keeping the end at 11:00 still
    // needs DUE at 11:00.
    end.Changed = !SameSecond(end.Value, AView.End.Local) || (AView.EndFromDuration && start.Changed);
    // A date the VTODO lacked borrows the form of the other one.
    const TIcalDate& startModel = AView.Start.Local ? AView.Start : AView.End;
    const TIcalDate& endModel = AView.End.Local ? AView.End : AView.Start;
    start.Form = FormFor(start.Value, startModel.Form);
    end.Form = FormFor(end.Value, endModel.Form);
    if ((start.Changed || end.Changed) && start.Value && end.Value && IsDateOnly(start) != IsDateOnly(end)) {
        TDateOut& dateOnly = IsDateOnly(start) ? start : end;
        dateOnly.Form = {};
        // Forces the line out again even if its value is the same: when DUE moves from a date
        // alone to 14:30, an untouched DTSTART date must become midnight with a time.
        dateOnly.Changed = true;
    }
    return {start, end};
}

} // namespace

TVTodo WriteTodo(const TTaskFields& ATask, const TVTodo* ALastKnown, const std::string& AUid, std::time_t AStamp)
{
    // The edits go to a copy, so ALastKnown is not altered. In a new VTODO nothing has been read
    // for the fields, so each non-empty one counts as changed.
    TVTodo todo = ALastKnown && IsVTodo(*ALastKnown) ? *ALastKnown : NewTodo(AUid, AStamp);
    const TZoneTable zones(todo.Zones);
    const TTodoView view = ViewOf(todo, zones);
    TOwnLines lines(todo.Lines);
    if (!lines.Has(TodoProperty::Uid)) lines.PutFirst(UidLine(NewUid()));
    const TTaskFields& was = view.Reading.Fields;
    PutText(lines, TodoProperty::Title, ATask.Title, was.Title);
    PutText(lines, TodoProperty::Description, ATask.Description, was.Description);
    const auto [start, end] = DatesOut(ATask, view);
    // iCalendar does not allow DUE and DURATION together in one VTODO, so DURATION goes before DUE
    // is put in.
    if (view.EndFromDuration && (start.Changed || end.Changed)) lines.Remove(TodoProperty::Duration);
    PutDate(lines, TodoProperty::Start, start, zones);
    PutDate(lines, TodoProperty::End, end, zones);
    PutText(lines, TodoProperty::Name, ATask.Name, was.Name);
    return todo;
}
