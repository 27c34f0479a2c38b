#pragma once
// A frame list: frames in order, each entry with the low 32 bits of its
// frame's identifier. An entry keeps a counted reference to its frame, so a
// frame stays alive while a list holds it and goes with its last holder.
#include "frames/aiFreim.h"

#include <cstdint>
#include <vector>

class TAIList : public TAIFreim {
public:
    static ComPtr<TAIList> Create(ComPtr<IAISource> ASource, std::int64_t AId)
    {
        return MakeFrame<TAIList>(std::move(ASource), AId);
    }

    // Removes every entry; the frame fields stay as they are.
    bool Clear() override;
    // Lets go of the entries too.
    void Dispose() override;
    virtual bool Refresh() { return true; }

    // Appends AFreim and answers its index; -1 and nothing added for none.
    int Add(ComPtr<TAIFreim> AFreim);
    // Puts AFreim at AIndex (0..Count), later entries move up by one; false
    // and nothing added for none or another index.
    bool Insert(int AIndex, ComPtr<TAIFreim> AFreim);
    // False for an index outside 0..Count-1; later entries move down by one.
    bool Delete(int AIndex);
    int Count() const { return static_cast<int>(FItems.size()); }
    // The entry's frame, asking the list's source for a missing one (and
    // keeping what it gives); none outside 0..Count-1.
    ComPtr<TAIFreim> GetFreim(int AIndex);
    // The frame the entry holds, without a counted reference and without
    // asking the source; none outside 0..Count-1 or for an entry without one.
    // For walks over the whole list that keep it as it is.
    const TAIFreim* HeldFreim(int AIndex) const
    {
        return IsIndex(AIndex) ? FItems[static_cast<std::size_t>(AIndex)].Freim.get() : nullptr;
    }
    // The entry's 32-bit identifier; 0 outside 0..Count-1.
    std::int32_t GetFreimId(int AIndex) const;

protected:
    friend class TAIFreim;
    using TAIFreim::TAIFreim;

    // Appends an entry that knows only its frame's identifier; GetFreim asks
    // the list's source for the frame. For lists filled from a store.
    int AddId(std::int64_t AId) { return Append(AId, nullptr); }

private:
    struct TItem {
        std::int32_t Id = 0;
        ComPtr<TAIFreim> Freim;
    };

    int Append(std::int64_t AId, ComPtr<TAIFreim> AFreim);
    bool IsIndex(int AIndex) const { return AIndex >= 0 && AIndex < Count(); }
    ComPtr<TAIFreim> FindInSource(std::int32_t AId) const;

    std::vector<TItem> FItems;
};
