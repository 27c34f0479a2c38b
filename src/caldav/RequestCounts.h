#pragma once
// How many requests of each kind the client sent since its counts were
// reset: what a sync costs the server, for the benchmark and for the checks
// that an unchanged collection costs one or two requests.
#include <array>
#include <cstddef>
#include <numeric>

enum class TDavRequestKind { Propfind, SyncCollection, CalendarQuery, Multiget, Put, Delete };
inline constexpr std::size_t kDavRequestKindCount = 6;

struct TRequestCounts {
    std::array<int, kDavRequestKindCount> ByKind{};

    int Of(TDavRequestKind AKind) const { return ByKind[static_cast<std::size_t>(AKind)]; }
    void Add(TDavRequestKind AKind) { ++ByKind[static_cast<std::size_t>(AKind)]; }
    int Total() const { return std::accumulate(ByKind.begin(), ByKind.end(), 0); }
};
