// Handles looked up in a table of live objects: what a bad handle finds is
// nothing, whatever is wrong with it. No X server needed.
#include "handle_table.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using winport::HandleTable;
using winport::HandleType;

constexpr unsigned capacity = 4;

TEST(HandleTable, FindsOnlyTheLiveObjectOfTheHandlesTypeAndGeneration)
{
    HandleTable<int, capacity> table;
    int* live = table.add(1);
    int* removed = table.add(2);
    void* const staleHandle = table.handleOf(removed, HandleType::Window);
    table.remove(removed);
    // The first free slot: the removed object's, a generation on.
    int* reused = table.add(3);
    ASSERT_EQ(reused, removed);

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
    EXPECT_EQ(*live, 1);
    EXPECT_EQ(*reused, 3);
}

TEST(HandleTable, AddsUntilFullThenAgainAfterARemoval)
{
    HandleTable<int, capacity> table;
    int* objects[capacity];
    for (int*& object : objects)
        ASSERT_NE(object = table.add(), nullptr);
    EXPECT_EQ(table.add(), nullptr);
    table.remove(objects[2]);
    EXPECT_EQ(table.add(), objects[2]);
}

}  // namespace
