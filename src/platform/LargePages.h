#pragma once
// Memory for buffers of megabytes, asked of the system in large pages where
// it has them (transparent huge pages on request): filling such a buffer for
// the first time then costs a few page faults instead of one per 4 KB, which
// on some machines (virtual ones above all) is most of the time spent.
// Smaller blocks come from the ordinary heap.
#include <cstddef>
#include <memory>
#include <new>
#include <string>

// kLargeBlock bytes or more: a mapping of its own in whole large pages.
inline constexpr std::size_t kLargeBlock = std::size_t{2} << 20;

void* AllocateLarge(std::size_t ABytes);               // throws std::bad_alloc
void DeallocateLarge(void* ABlock, std::size_t ABytes); // ABytes as allocated

// A byte buffer from AllocateLarge that frees itself as it was allocated.
struct TLargeFree {
    std::size_t Bytes = 0;
    void operator()(char* ABlock) const noexcept { DeallocateLarge(ABlock, Bytes); }
};
using TLargeBytes = std::unique_ptr<char[], TLargeFree>;
inline TLargeBytes MakeLargeBytes(std::size_t ABytes)
{
    return TLargeBytes(static_cast<char*>(AllocateLarge(ABytes)), TLargeFree{ABytes});
}

// The allocator of standard containers that hold such buffers.
template <class T>
struct TLargePageAllocator {
    using value_type = T;

    TLargePageAllocator() = default;
    template <class U>
    TLargePageAllocator(const TLargePageAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t ACount)
    {
        if (ACount > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(AllocateLarge(ACount * sizeof(T)));
    }
    void deallocate(T* ABlock, std::size_t ACount) noexcept { DeallocateLarge(ABlock, ACount * sizeof(T)); }

    template <class U>
    bool operator==(const TLargePageAllocator<U>&) const noexcept
    {
        return true;
    }
};

// A text of megabytes made again and again (a side file's at every save):
// in large pages it costs a few page faults instead of thousands each time.
using TLargeText = std::basic_string<char, std::char_traits<char>, TLargePageAllocator<char>>;

// Gives the heap's free pages back to the system. After reading large files
// into many small objects, the freed passing buffers would otherwise stay in
// the process's resident set for its whole life.
void GiveBackFreeMemory() noexcept;
