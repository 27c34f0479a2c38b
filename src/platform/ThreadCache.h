#pragma once
// Values made from a key and kept per thread, for work that is asked for
// again and again with the same key (the forms of the regional settings, the
// local time of the current second): no lock, and no thread sees another's
// entries. A key is known by its value, never by its address, so a record
// changed in place, or a new one where an old one lay, is a new key.
#include <array>
#include <cstddef>
#include <optional>
#include <utility>

// TTag tells caches of the same types apart. A lookup may be of any type
// that TKey compares equal with and is constructed from, so a lookup by a
// view costs no copy. The oldest of ASlots entries makes room for a new one.
template <class TTag, class TKey, class TValue, std::size_t ASlots = 1>
class TThreadCache {
public:
    // The value this thread keeps for AKey, made by AMake(AKey) when there is
    // none. The reference holds until this thread's next Get of this cache:
    // a caller that may reach it again meanwhile copies what it needs first.
    template <class TLookup, class TMake>
    static const TValue& Get(const TLookup& AKey, TMake&& AMake)
    {
        TEntries& entries = Entries();
        for (std::optional<TEntry>& entry : entries.Slots)
            if (entry && entry->Key == AKey) return entry->Value;
        std::optional<TEntry>& entry = entries.Slots[entries.Next];
        entries.Next = (entries.Next + 1) % ASlots;
        entry.emplace(TKey(AKey), std::forward<TMake>(AMake)(AKey));
        return entry->Value;
    }

private:
    struct TEntry {
        template <class TMade>
        TEntry(TKey AKey, TMade&& AValue) : Key(std::move(AKey)), Value(std::forward<TMade>(AValue))
        {
        }
        TKey Key;
        TValue Value;
    };
    struct TEntries {
        std::array<std::optional<TEntry>, ASlots> Slots;
        std::size_t Next = 0;
    };

    static TEntries& Entries()
    {
        thread_local TEntries entries;
        return entries;
    }
};
