#include "platform/ThreadCache.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace {

// What a cache kept: the key it was made for, on which thread, and the
// how-manieth value made it was.
struct TMade {
    std::string Key;
    std::thread::id Thread;
    int Serial = 0;
};

// Each test's cache of its own (a tag per test), counting what it makes.
template <class TTag, std::size_t ASlots = 1>
class TCounted {
public:
    const TMade& Get(std::string_view AKey)
    {
        return TCache::Get(AKey, [this](std::string_view AMadeKey) {
            return TMade{std::string(AMadeKey), std::this_thread::get_id(), ++FMade};
        });
    }
    int Made() const { return FMade; }

private:
    using TCache = TThreadCache<TTag, std::string, TMade, ASlots>;
    int FMade = 0;
};

} // namespace

// Keys are known by their value: a record changed where it lies is a new key,
// and a new record where an old one lay is known by what it holds.
TEST(ThreadCache, KeysAreComparedByValueNotByAddress)
{
    struct TTag;
    TCounted<TTag> cache;
    std::optional<std::string> key("dd.mm.yyyy");
    EXPECT_EQ(cache.Get(*key).Serial, 1);
    EXPECT_EQ(cache.Get(*key).Serial, 1);

    (*key)[2] = '/'; // changed in place
    EXPECT_EQ(cache.Get(*key).Key, "dd/mm.yyyy");
    EXPECT_EQ(cache.Made(), 2);

    key.emplace("mm/dd/yyyy"); // a new record at the same address
    EXPECT_EQ(cache.Get(*key).Key, "mm/dd/yyyy");
    EXPECT_EQ(cache.Made(), 3);

    const std::string copy = *key; // elsewhere, the same value
    EXPECT_EQ(cache.Get(copy).Serial, 3);
}

// The oldest entry makes room; the others stay.
TEST(ThreadCache, TheOldestEntryMakesRoom)
{
    struct TTag;
    TCounted<TTag, 2> cache;
    cache.Get("a");
    cache.Get("b");
    cache.Get("a");
    cache.Get("b");
    EXPECT_EQ(cache.Made(), 2);
    cache.Get("c"); // takes the room of "a"
    EXPECT_EQ(cache.Get("b").Serial, 2);
    EXPECT_EQ(cache.Get("c").Serial, 3);
    EXPECT_EQ(cache.Get("a").Serial, 4);
}

// Each thread makes and keeps its own entries: another thread neither sees
// them nor takes their room.
TEST(ThreadCache, ThreadsDoNotShareEntries)
{
    struct TTag;
    TCounted<TTag> cache;
    const TMade& mine = cache.Get("dd.mm.yyyy");
    TMade othersSame, othersOther;
    std::thread other([&] {
        othersSame = cache.Get("dd.mm.yyyy");
        othersOther = cache.Get("hh:nn:ss");
    });
    other.join();
    EXPECT_NE(othersSame.Thread, std::this_thread::get_id());
    EXPECT_EQ(othersSame.Serial, 2);
    EXPECT_EQ(othersOther.Serial, 3);
    EXPECT_EQ(&cache.Get("dd.mm.yyyy"), &mine);
    EXPECT_EQ(mine.Serial, 1);
    EXPECT_EQ(mine.Thread, std::this_thread::get_id());
}

// Caches with the same types but other tags are apart.
TEST(ThreadCache, TagsKeepCachesApart)
{
    struct TFirst;
    struct TSecond;
    TCounted<TFirst> first;
    TCounted<TSecond> second;
    first.Get("x");
    second.Get("x");
    EXPECT_EQ(first.Made(), 1);
    EXPECT_EQ(second.Made(), 1);
}
