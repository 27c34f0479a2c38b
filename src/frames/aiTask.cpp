/*
 * Builds a task's text and wraps an inner frame list so that only tasks go in. The list exists
 * from Init to Dispose; outside that span the wrappers find none and answer as an empty list that
 * takes nothing.
 */
#include "frames/aiTask.h"

std::u16string TAITask::GetText() const
{
    static constexpr std::u16string_view pattern = u"dd.mm.yyyy hh.nn.ss";
    return XmlElement(u"Name", Name()) + XmlElement(u"Title", Title())
        + XmlElement(u"Description", Description())
        + XmlElement(u"DateTimeStart", FormatDateTime(pattern, FDateTimeStart))
        + XmlElement(u"DateTimeEnd", FormatDateTime(pattern, FDateTimeEnd));
}

void TAITaskList::Init()
{
    TAIFreim::Init();
    FList = TAIList::Create(nullptr, 0);
}

void TAITaskList::Done()
{
    TAIFreim::Done();
}

void TAITaskList::Dispose()
{
    TAIFreim::Dispose();
    // FList is emptied before the inner Dispose, so a call that comes back into the task list
    // meanwhile finds no list, and a second Dispose has none left to end.
    if (const ComPtr<TAIList> list = std::exchange(FList, nullptr)) list->Dispose();
}

int TAITaskList::Add(ComPtr<TAITask> ATask)
{
    return FList ? FList->Add(std::move(ATask)) : -1;
}

int TAITaskList::Count() const
{
    return FList ? FList->Count() : 0;
}

bool TAITaskList::Delete(int AIndex)
{
    return FList && FList->Delete(AIndex);
}

bool TAITaskList::Insert(int AIndex, ComPtr<TAITask> ATask)
{
    return FList && FList->Insert(AIndex, std::move(ATask));
}

const TAITask* TAITaskList::HeldTask(int AIndex) const
{
    // Only Add and Insert fill the inner list, and they take tasks alone.
    return FList ? static_cast<const TAITask*>(FList->HeldFreim(AIndex)) : nullptr;
}

ComPtr<TAITask> TAITaskList::GetTask(int AIndex)
{
    if (!FList) return nullptr;
    if (const ComPtr<TAIFreim> freim = FList->GetFreim(AIndex))
        return ComPtr<TAITask>(dynamic_cast<TAITask*>(freim.get()));
    // An index outside the list gives 0 here and so ends in none, as an entry with identifier 0
    // does.
    const std::int32_t id = FList->GetFreimId(AIndex);
    // An entry without its frame: a task of that identifier, not kept in the list.
    if (id > 0) return TAITask::Create(Source(), id);
    return nullptr;
}
