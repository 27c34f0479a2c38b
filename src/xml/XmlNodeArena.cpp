#include "xml/XmlNodeArena.h"

#include <cstdint>
#include <mutex>
#include <new>

namespace {
constexpr std::size_t kChunkAlignment = 16;
constexpr std::size_t kLargestChunk = std::size_t{1} << 16;
constexpr std::size_t kCachedChunks = 1024; // 64 MB

std::byte* NewChunk(std::size_t ASize)
{
    return static_cast<std::byte*>(::operator new(ASize, std::align_val_t{kChunkAlignment}));
}

void DeleteChunk(std::byte* AChunk) { ::operator delete(AChunk, std::align_val_t{kChunkAlignment}); }

// Full-size chunks of ended arenas wait here for the next parse, so parsing
// again reuses memory the system has already handed over instead of faulting
// in fresh pages; at most 64 MB is kept.
class TChunkCache {
public:
    std::byte* Take()
    {
        const std::lock_guard lock(FLock);
        if (FChunks.empty()) return nullptr;
        std::byte* chunk = FChunks.back();
        FChunks.pop_back();
        return chunk;
    }
    void Give(std::byte* AChunk)
    {
        {
            const std::lock_guard lock(FLock);
            if (FChunks.size() < kCachedChunks) {
                if (FChunks.capacity() == 0) FChunks.reserve(kCachedChunks);
                FChunks.push_back(AChunk);
                return;
            }
        }
        DeleteChunk(AChunk);
    }

private:
    std::mutex FLock;
    std::vector<std::byte*> FChunks;
};

// Never destroyed, so arenas that end during the program's exit still find it.
TChunkCache& ChunkCache()
{
    static TChunkCache* cache = new TChunkCache;
    return *cache;
}
} // namespace

TXmlNodeArena* TXmlNodeArena::Create() { return new TXmlNodeArena; }

TXmlNodeArena::~TXmlNodeArena()
{
    for (std::size_t i = 0; i < FChunks.size(); ++i) {
        if (FChunkSizes[i] == kLargestChunk) ChunkCache().Give(FChunks[i]);
        else DeleteChunk(FChunks[i]);
    }
}

void* TXmlNodeArena::do_allocate(std::size_t ABytes, std::size_t AAlignment)
{
    const std::size_t alignment = AAlignment ? AAlignment : 1;
    auto misalignment = [&] { return static_cast<std::size_t>(-reinterpret_cast<std::uintptr_t>(FNext) & (alignment - 1)); };
    if (!FNext || static_cast<std::size_t>(FEnd - FNext) < misalignment() + ABytes) {
        std::size_t size = FChunkSize;
        while (size < ABytes + alignment) size *= 2;
        if (FChunks.size() == FChunks.capacity()) {
            FChunks.reserve(FChunks.size() * 2 + 8);
            FChunkSizes.reserve(FChunks.capacity());
        }
        std::byte* chunk = size <= kLargestChunk ? ChunkCache().Take() : nullptr;
        if (chunk) size = kLargestChunk;
        else chunk = NewChunk(size);
        FChunks.push_back(chunk);
        FChunkSizes.push_back(size);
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
    FHolds.fetch_add(1, std::memory_order_relaxed);
    return slot;
}

void TXmlNodeArena::Release()
{
    if (FHolds.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}
