/*
 * Serves memory by moving a pointer through the current chunk and opens a new chunk when a request
 * does not fit; the destructor returns the chunks together. Holds taken for nodes gather in a
 * plain counter until Flush adds them to the atomic one, and the Release that drops the last hold
 * deletes the arena.
 */
#include "xml/XmlNodeArena.h"

#include <cstdint>
#include <new>
#include <utility>

namespace {
constexpr std::size_t kChunkAlignment = 16;
// Below the C library's threshold for mapping memory of its own, so chunks
// come from its heap and are reused there after the arena ends.
constexpr std::size_t kLargestChunk = std::size_t{1} << 16;

std::byte* NewChunk(std::size_t ASize)
{
    return static_cast<std::byte*>(::operator new(ASize, std::align_val_t{kChunkAlignment}));
}
} // namespace

TXmlNodeArena* TXmlNodeArena::Create() { return new TXmlNodeArena; }

TXmlNodeArena::~TXmlNodeArena()
{
    for (std::byte* chunk : FChunks) ::operator delete(chunk, std::align_val_t{kChunkAlignment});
}

void* TXmlNodeArena::do_allocate(std::size_t ABytes, std::size_t AAlignment)
{
    const std::size_t alignment = AAlignment ? AAlignment : 1;
    // Bytes from FNext up to the next multiple of a power of two: an address ending in 8 with
    // alignment 16 gives -8 & 15 = 8.
    auto misalignment = [&] { return static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(FNext) & (alignment - 1)); };
    if (!FNext || static_cast<std::size_t>(FEnd - FNext) < misalignment() + ABytes) {
        // A request of 10000 bytes at alignment 16 doubles 4096 to 16384, the first size that
        // holds 10016.
        std::size_t size = FChunkSize;
        while (size < ABytes + alignment) size *= 2;
        // Room in the list comes first, so push_back cannot throw and lose the new chunk.
        if (FChunks.size() == FChunks.capacity()) FChunks.reserve(FChunks.size() * 2 + 8);
        std::byte* chunk = NewChunk(size);
        FChunks.push_back(chunk);
        FNext = chunk;
        FEnd = chunk + size;
        if (FChunkSize < kLargestChunk) FChunkSize *= 2;
    }
    FNext += misalignment();
    void* block = FNext;
    FNext += ABytes;
    return block;
}

void* TXmlNodeArena::AllocateNode(std::size_t ASize)
{
    void* slot = allocate(ASize, kChunkAlignment);
    ++FPending;
    return slot;
}

void TXmlNodeArena::Flush()
{
    if (FPending) FHolds.fetch_add(std::exchange(FPending, 0), std::memory_order_relaxed);
}

void TXmlNodeArena::Release(std::size_t ACount)
{
    // fetch_sub returns the count before the drop, so equality means that no hold is left.
    if (FHolds.fetch_sub(ACount, std::memory_order_acq_rel) == ACount) delete this;
}
