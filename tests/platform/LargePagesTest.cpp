#include "platform/LargePages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Blocks on both sides of the threshold hold every byte they were asked
// for; large ones start on a large page's border.
TEST(LargePages, BlocksOfEverySizeHoldTheirBytes)
{
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, kLargeBlock - 1, kLargeBlock, kLargeBlock + 1,
                                    5 * kLargeBlock + 12345}) {
        auto* block = static_cast<unsigned char*>(AllocateLarge(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        if (bytes) {
            std::memset(block, 0xA5, bytes);
            EXPECT_EQ(block[0], 0xA5) << bytes;
            EXPECT_EQ(block[bytes - 1], 0xA5) << bytes;
        }
        if (bytes >= kLargeBlock) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % kLargeBlock, 0u) << bytes;
        DeallocateLarge(block, bytes);
    }
}

// Containers that grow across the threshold and back keep what they hold.
TEST(LargePages, ContainersGrowAcrossTheThreshold)
{
    std::basic_string<char, std::char_traits<char>, TLargePageAllocator<char>> text;
    std::vector<std::uint64_t, TLargePageAllocator<std::uint64_t>> numbers;
    for (std::uint64_t i = 0; i < 3 * kLargeBlock / sizeof(std::uint64_t); ++i) {
        numbers.push_back(i);
        text += static_cast<char>('a' + i % 26);
    }
    for (std::uint64_t i = 0; i < numbers.size(); i += 4099) ASSERT_EQ(numbers[i], i);
    EXPECT_EQ(text[text.size() - 1], static_cast<char>('a' + (text.size() - 1) % 26));
    text.resize(10);
    text.shrink_to_fit();
    EXPECT_EQ(text, "abcdefghij");
    EXPECT_THROW(numbers.get_allocator().allocate(static_cast<std::size_t>(-1) / 4), std::bad_array_new_length);
}

} // namespace
