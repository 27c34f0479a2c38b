/*
 * Turns an iCalendar text into one batch of list changes, and the list back into such a text. An
 * import reduces the text to one VTODO per UID, then plans each against the identities while the
 * list is still unchanged. Applying the batch gives new tasks their keys, so listed VTODOs are
 * stored in the identities after it, while the unlisted ones are updated during planning. An
 * export goes the other way, row by row, from the stored VTODO and the task's present fields.
 */
#include "identity/CalendarExchange.h"

#include "ical/IcalDates.h"
#include "ical/TodoMapping.h"

#include <optional>
#include <unordered_map>

namespace {

// As the task file keeps them: dates to the second.
bool SameValues(const TTaskFields& A, const TTaskFields& B)
{
    return A.Name == B.Name && A.Title == B.Title && A.Description == B.Description &&
           SameSecond(A.DateTimeStart, B.DateTimeStart) && SameSecond(A.DateTimeEnd, B.DateTimeEnd);
}

// What the import does with one UID of the text (the last VTODO with it wins).
struct TIncoming {
    TVTodo Todo;
    TTodoReading Reading;
};

class TImport {
public:
    TImport(TTaskListModel& AModel, TTaskIdentities& AIdentities) : FModel(AModel), FIds(AIdentities) {}

    TImportReport Run(std::vector<TVTodo> ATodos)
    {
        for (TIncoming& incoming : Distinct(std::move(ATodos))) Plan(std::move(incoming));
        // Removing rows here makes the identities leave tombstones for tasks a server knows, which
        // is why tombstones are forgotten after this call and not before.
        const TTaskBatchResult done = FModel.Apply(FBatch, TChangeSource::Import);
        // Added keys and FAdded are paired by index, so Plan must push to FAdded with each add to
        // the batch.
        for (std::size_t i = 0; i < done.Added.size() && i < FAdded.size(); ++i) {
            // Taken in again after a delete: listed, so no longer one to delete on a server.
            FIds.ForgetTombstone(::UidOf(FAdded[i]));
            FIds.SetTodo(done.Added[i], std::move(FAdded[i]));
        }
        for (auto& [key, todo] : FKnown)
            if (FModel.IndexOf(key) >= 0) FIds.SetTodo(key, std::move(todo));
        for (const std::string& uid : FLeft) FIds.ForgetTombstone(uid); // kept aside, not deleted
        return FReport;
    }

private:
    // One VTODO per UID, in the order each UID first came.
    static std::vector<TIncoming> Distinct(std::vector<TVTodo> ATodos)
    {
        std::vector<TIncoming> distinct;
        std::unordered_map<std::string, std::size_t> at;
        for (TVTodo& todo : ATodos) {
            TTodoReading reading = ReadTodo(todo);
            // The index is the place a new element would get. UIDs a, b, a give two elements: the
            // second a in place 0, then b.
            const auto [place, fresh] = at.try_emplace(reading.Uid, distinct.size());
            if (fresh) distinct.push_back({std::move(todo), std::move(reading)});
            else distinct[place->second] = {std::move(todo), std::move(reading)};
        }
        return distinct;
    }

    void Plan(TIncoming AIncoming)
    {
        const std::string& uid = AIncoming.Reading.Uid;
        const TTaskKey key = FIds.KeyOf(uid);
        if (!AIncoming.Reading.Listed) {
            ++FReport.Completed;
            // A listed task that is now completed counts both as Completed and as Updated.
            if (key) {
                FBatch.Delete(key);
                FLeft.push_back(uid);
                ++FReport.Updated;
            }
            // The batch is not applied yet, so a listed key still has its entry here and its other
            // properties can be carried over.
            FIds.AddUnlisted({uid, {}, std::move(AIncoming.Todo), key ? FIds.Find(key)->Other : TContentLines{}});
            return;
        }
        if (!key) {
            FIds.RemoveUnlisted(uid); // open again
            FBatch.Add(AIncoming.Reading.Fields);
            FAdded.push_back(std::move(AIncoming.Todo));
            ++FReport.Added;
            return;
        }
        const std::optional<TTaskIdentity> known = FIds.Find(key);
        // The same VTODO as last time leaves the user's edits alone: a title imported as A and
        // changed here to B stays B when that text comes again.
        const bool sameTodo = known && known->Todo == AIncoming.Todo;
        if (sameTodo || SameValues(FModel.Find(key).Fields(), AIncoming.Reading.Fields)) {
            ++FReport.Unchanged;
        } else {
            FBatch.Edit(key, AIncoming.Reading.Fields);
            ++FReport.Updated;
        }
        // A VTODO that differs but holds the same values makes no edit, yet is still stored for
        // the next export.
        if (!sameTodo) FKnown.emplace_back(key, std::move(AIncoming.Todo));
    }

    TTaskListModel& FModel;
    TTaskIdentities& FIds;
    TTaskBatch FBatch;
    std::vector<TVTodo> FAdded; // in the order of the batch's adds
    std::vector<std::pair<TTaskKey, TVTodo>> FKnown;
    std::vector<std::string> FLeft;
    TImportReport FReport;
};

} // namespace

TImportReport ImportCalendar(std::string_view AText, TTaskListModel& AModel, TTaskIdentities& AIdentities)
{
    TCalendarReading reading = ReadCalendar(AText);
    if (reading.Error != TCalendarError::None) return {reading.Error};
    return TImport(AModel, AIdentities).Run(std::move(reading.Todos));
}

TExportResult ExportCalendar(const TTaskListModel& AModel, const TTaskIdentities& AIdentities)
{
    std::vector<TVTodo> todos;
    todos.reserve(static_cast<std::size_t>(AModel.Count()));
    for (int row = 0; row < AModel.Count(); ++row) {
        const TTaskView task = AModel.At(row);
        const std::optional<TTaskIdentity> identity = AIdentities.Find(task.Key());
        // Points into the local copy, so identity has to live until WriteTodo returns.
        const TVTodo* known = identity && !identity->Todo.Empty() ? &identity->Todo : nullptr;
        todos.push_back(WriteTodo(task.Fields(), known, identity ? identity->Uid : std::string()));
    }
    return {WriteCalendar(todos), todos.size()};
}
