#include "frames/Velk_AI_List.h"

bool TAIList::Clear()
{
    // Emptied before the frames may go, as in Delete.
    std::vector<TItem> removed;
    removed.swap(FItems);
    Changed();
    return true;
}

void TAIList::Dispose()
{
    TAIFreim::Dispose();
    Clear();
}

int TAIList::Add(ComPtr<TAIFreim> AFreim)
{
    if (!AFreim) return -1;
    const std::int64_t id = AFreim->Id();
    return Append(id, std::move(AFreim));
}

int TAIList::Append(std::int64_t AId, ComPtr<TAIFreim> AFreim)
{
    // The low 32 bits of the identifier, read back as signed.
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(AId));
    FItems.push_back({id, std::move(AFreim)});
    Changed();
    return Count() - 1;
}

bool TAIList::Insert(int AIndex, ComPtr<TAIFreim> AFreim)
{
    if (!AFreim || AIndex < 0 || AIndex > Count()) return false;
    const auto id = static_cast<std::int32_t>(static_cast<std::uint32_t>(AFreim->Id()));
    FItems.insert(FItems.begin() + AIndex, TItem{id, std::move(AFreim)});
    Changed();
    return true;
}

bool TAIList::Delete(int AIndex)
{
    if (!IsIndex(AIndex)) return false;
    // The entry leaves the list before its frame may go, so a frame's
    // destruction never sees a half-removed entry.
    ComPtr<TAIFreim> removed = std::move(FItems[static_cast<std::size_t>(AIndex)].Freim);
    FItems.erase(FItems.begin() + AIndex);
    Changed();
    return true;
}

ComPtr<TAIFreim> TAIList::GetFreim(int AIndex)
{
    if (!IsIndex(AIndex)) return nullptr;
    TItem& item = FItems[static_cast<std::size_t>(AIndex)];
    if (item.Freim || !Source()) return item.Freim;
    ComPtr<TAIFreim> found = FindInSource(item.Id);
    // Looked up again: the source may have changed this list while it was asked.
    if (IsIndex(AIndex) && !FItems[static_cast<std::size_t>(AIndex)].Freim)
        FItems[static_cast<std::size_t>(AIndex)].Freim = found;
    return found;
}

std::int32_t TAIList::GetFreimId(int AIndex) const
{
    return IsIndex(AIndex) ? FItems[static_cast<std::size_t>(AIndex)].Id : 0;
}

// The source's frame for AId widened with its sign; none when the source has
// none, fails, or answers with a frame that is not one of ours.
ComPtr<TAIFreim> TAIList::FindInSource(std::int32_t AId) const
{
    ComPtr<IAIFreim> found;
    const ComPtr<IAISource> source = Source();
    const HRESULT status = ComGuard([&] { return source->FindFreim(AId, found.put()); });
    if (Failed(status)) return nullptr;
    return ComPtr<TAIFreim>(dynamic_cast<TAIFreim*>(found.get()));
}
