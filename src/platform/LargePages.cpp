#include "platform/LargePages.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace {

// The size of a transparent huge page on x86-64 and most others; where the
// system's is another, or it has none, the advice is only taken less well.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t Rounded(std::size_t ABytes)
{
    return (ABytes + kLargePage - 1) & ~(kLargePage - 1);
}

} // namespace

void* AllocateLarge(std::size_t ABytes)
{
    if (ABytes < kLargeBlock) {
        if (void* block = std::malloc(ABytes ? ABytes : 1)) return block;
        throw std::bad_alloc();
    }
    const std::size_t size = Rounded(ABytes);
    if (size < ABytes || size + kLargePage < size) throw std::bad_alloc();
    // Mapped one large page longer, so a start on a large page's border can
    // be cut out of it; what lies before and after is given back.
    void* mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto first = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t start = (first + kLargePage - 1) & ~(std::uintptr_t{kLargePage} - 1);
    if (start > first) ::munmap(mapped, start - first);
    if (const std::size_t tail = first + kLargePage - start) ::munmap(reinterpret_cast<void*>(start + size), tail);
    ::madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE); // advice: refused where there are none
    return reinterpret_cast<void*>(start);
}

void DeallocateLarge(void* ABlock, std::size_t ABytes)
{
    if (!ABlock) return;
    if (ABytes < kLargeBlock) std::free(ABlock);
    else ::munmap(ABlock, Rounded(ABytes));
}

void GiveBackFreeMemory() noexcept
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
