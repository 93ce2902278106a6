// Handles looked up in a table of live objects: what a bad handle finds is
// nothing, whatever is wrong with it. No X server needed.
#include "handle_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using winport::HandleTable;
using winport::HandleType;

// Small enough to fill in a few adds; the slots run from 0 to 3.
constexpr unsigned capacity = 4;

TEST(HandleTable, FindsOnlyTheLiveObjectOfTheHandlesTypeAndGeneration)
{
    // Slot 0 keeps its object throughout, while slot 1 is emptied and filled again, which gives
    // one live and one stale handle to look up.
    HandleTable<int, capacity> table;
    int* live = table.add(1);
    int* removed = table.add(2);
    ASSERT_TRUE(live && removed);
    // Taken before the removal, while the object still has its old generation. Asked for
    // afterwards, it would not be the handle a careless caller still holds.
    void* const staleHandle = table.handleOf(removed, HandleType::Window);
    table.remove(removed);
    // The first free slot: the removed object's, a generation on.
    int* reused = table.add(3);
    // The stale case below means something only if the new object really has the old one's
    // address.
    ASSERT_EQ(reused, removed);

    // Each row gives a handle, the type it is looked up as, and the object expected, with null for
    // no match. The slot past the table is number 4, one beyond the last.
    const struct {
        const char* name;
        const void* handle;
        HandleType type;
        const int* found;
    } cases[] = {
        {"live", table.handleOf(live, HandleType::Window), HandleType::Window, live},
        {"the same slot under another type", table.handleOf(live, HandleType::DeviceContext), HandleType::DeviceContext,
         live},
        {"null", nullptr, HandleType::Window, nullptr},
        {"of another type", table.handleOf(live, HandleType::GLContext), HandleType::Window, nullptr},
        {"a slot past the table", winport::makeHandle(HandleType::Window, capacity, 1), HandleType::Window, nullptr},
        {"no slot, as in NULL, with a type and a generation", reinterpret_cast<void*>(std::uintptr_t{0x11000}),
         HandleType::Window, nullptr},
        {"stale: its slot reused", staleHandle, HandleType::Window, nullptr},
        {"the reused slot's own", table.handleOf(reused, HandleType::Window), HandleType::Window, reused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table.find(c.handle, c.type), c.found);
    }
    // Failed lookups change nothing, and the reused slot holds the new 3 rather than the old 2.
    EXPECT_EQ(*live, 1);
    EXPECT_EQ(*reused, 3);
}

TEST(HandleTable, AddsUntilFullThenAgainAfterARemoval)
{
    HandleTable<int, capacity> table;
    int* objects[capacity];
    // A reference to the array's element, so the assignment inside the check stores the pointer
    // for later.
    for (int*& object : objects)
        ASSERT_NE(object = table.add(), nullptr);
    EXPECT_EQ(table.add(), nullptr);
    table.remove(objects[2]);
    // Slot 2 is the only free one, so the address shows that the freed slot is used again.
    EXPECT_EQ(table.add(), objects[2]);
}

// Chunks of two slots: each third add makes a chunk, and what the earlier
// ones hold stays where it was.
TEST(HandleTable, GrowsInChunksWithoutMovingWhatItHolds)
{
    // An odd capacity over chunks of two: 0-1, 2-3, 4-5, and a fourth chunk of which only slot 6
    // may be used. An eighth add must fail although that chunk has room.
    constexpr unsigned chunkedCapacity = 7;
    HandleTable<int, chunkedCapacity, 2> table;
    int* objects[chunkedCapacity];
    void* handles[chunkedCapacity];
    for (unsigned i = 0; i < chunkedCapacity; ++i) {
        ASSERT_NE(objects[i] = table.add(static_cast<int>(i)), nullptr);
        // Handles are taken as the table grows, so the early ones predate the later chunks.
        handles[i] = table.handleOf(objects[i], HandleType::Window);
    }
    EXPECT_EQ(table.add(), nullptr) << "full at its capacity, inside its last chunk";
    int visited = 0;
    table.forEach([&](int&) { ++visited; });
    EXPECT_EQ(visited, static_cast<int>(chunkedCapacity));
    // Run after all the growth: a chunk that had moved would show as a different address or a lost
    // value.
    for (unsigned i = 0; i < chunkedCapacity; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table.find(handles[i], HandleType::Window), objects[i]);
        EXPECT_EQ(*objects[i], static_cast<int>(i));
    }
    // Slot 5 is the second of the third chunk, so removal and reuse are tried away from the first
    // chunk.
    table.remove(objects[5]);
    EXPECT_EQ(table.find(handles[5], HandleType::Window), nullptr);
    EXPECT_EQ(table.add(), objects[5]);
}

}  // namespace
