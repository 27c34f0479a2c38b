#pragma once
// Memory for what one parse builds: node slots, names, texts, attributes and
// child lists, cut from growing chunks and returned in one piece when the last
// node placed in them has ended. Nothing is given back piece by piece, so a
// string that outgrows its room takes new room here; growth is geometric, so
// a parsed tree changed later wastes at most a constant factor. A node kept by
// an outside reference keeps its arena's memory, nothing more.
#include <atomic>
#include <cstddef>
#include <memory_resource>
#include <vector>

class TXmlNodeArena : public std::pmr::memory_resource {
public:
    // A new arena with one hold for its creator.
    static TXmlNodeArena* Create();
    // A slot for one node (16-byte aligned); each slot holds the arena. The
    // holds are counted by the parsing thread and added up by Flush, which
    // must run before anything else may end a node (a log handler) and before
    // the creator's hold goes.
    void* AllocateNode(std::size_t ASize);
    void Flush();
    // Drops holds; the last one frees every chunk.
    void Release(std::size_t ACount = 1);

    TXmlNodeArena(const TXmlNodeArena&) = delete;
    TXmlNodeArena& operator=(const TXmlNodeArena&) = delete;

private:
    TXmlNodeArena() = default;
    ~TXmlNodeArena() override;

    void* do_allocate(std::size_t ABytes, std::size_t AAlignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& AOther) const noexcept override { return this == &AOther; }

    std::vector<std::byte*> FChunks;
    std::byte* FNext = nullptr;
    std::byte* FEnd = nullptr;
    std::size_t FChunkSize = 4096;
    std::atomic<std::size_t> FHolds{1};
    std::size_t FPending = 0;
};

// Releases the creator's hold at the end of a scope.
class TXmlNodeArenaHold {
public:
    TXmlNodeArenaHold() : FArena(TXmlNodeArena::Create()) {}
    ~TXmlNodeArenaHold()
    {
        FArena->Flush();
        FArena->Release();
    }
    TXmlNodeArenaHold(const TXmlNodeArenaHold&) = delete;
    TXmlNodeArenaHold& operator=(const TXmlNodeArenaHold&) = delete;
    TXmlNodeArena* get() const { return FArena; }

private:
    TXmlNodeArena* FArena;
};
