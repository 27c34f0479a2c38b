// A UID in the one UUID text form is kept as its 16 bytes and given back as
// the same text; any other UID is not taken for one.
#include "ical/VTodo.h"

#include <gtest/gtest.h>

namespace {

TEST(UuidBytes, GiveTheSameTextBack)
{
    for (int i = 0; i < 100; ++i) {
        const std::string uid = NewUid();
        const std::optional<TUuidBytes> bytes = UuidBytes(uid);
        ASSERT_TRUE(bytes) << uid;
        EXPECT_EQ(UuidText(*bytes), uid);
    }
}

TEST(UuidBytes, NoneForAnyOtherUid)
{
    for (const char* uid : {"", "3BD0C448-F830-4B8C-A816-BC48A3386702", "3bd0c448f8304b8ca816bc48a3386702",
                            "3bd0c448-f830-4b8c-a816-bc48a338670", "3bd0c448-f830-4b8c-a816-bc48a33867020",
                            "3bd0c448_f830-4b8c-a816-bc48a3386702", "3bd0c448-f830-4b8c-a816-bc48a338670g",
                            "{3bd0c448-f830-4b8c-a816-bc48a33867}", "040000008200E00074C5B7101A82E008@google.com"})
        EXPECT_FALSE(UuidBytes(uid)) << uid;
}

} // namespace
