// Handles as keys into tables of live objects, and those tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace winport {

// A handle is (generation << 16) | (type << 12) | (slot + 1): a key into a
// table of live objects, never a pointer. Slot + 1 keeps every handle non-zero.
enum class HandleType : unsigned { Window = 1, DeviceContext, GLContext, Cursor, Brush, Module };

constexpr unsigned slotBits = 12;
constexpr unsigned maxSlots = (1u << slotBits) - 1;

constexpr std::uintptr_t slotMask = (std::uintptr_t{1} << slotBits) - 1;
constexpr unsigned typeShift = slotBits;
constexpr unsigned generationShift = 16;

inline void* makeHandle(HandleType type, unsigned slot, std::uint32_t generation)
{
    const std::uintptr_t value = (std::uintptr_t{generation} << generationShift) |
                                 (std::uintptr_t{static_cast<unsigned>(type)} << typeShift) | (slot + 1);
    return reinterpret_cast<void*>(value);
}

struct HandleKey {
    HandleType type;
    unsigned slot;
    std::uint32_t generation;
};

inline HandleKey decodeHandle(const void* handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const unsigned slotPlusOne = static_cast<unsigned>(value & slotMask);
    return {static_cast<HandleType>((value >> typeShift) & 0xf),
            // Slot 0 (a NULL handle) wraps to an index no table has.
            slotPlusOne - 1u, static_cast<std::uint32_t>(value >> generationShift)};
}

// Live objects of one kind, in chunks of slots made as the table fills: the
// first chunk is part of the table, the others come from the heap when the
// slots before them are taken, and all stay until the table goes. Objects
// never move, so a pointer stays usable across re-entrant calls while its
// handle may go stale. A walk over the objects visits only the slots ever
// taken, whatever the capacity.
// Any thread may look a handle up. Adding and removing take the table's lock;
// a thread that uses an object another thread owns holds it too (withLock),
// from the lookup to the end of the use, so the slot is not reused meanwhile.
template <typename T, unsigned Capacity, unsigned ChunkSize = 64>
class HandleTable {
    static_assert(Capacity <= maxSlots, "slot index must fit the handle");
    static constexpr unsigned chunkSize = ChunkSize < Capacity ? ChunkSize : Capacity;
    static constexpr unsigned chunkCount = (Capacity + chunkSize - 1) / chunkSize;

public:
    HandleTable()
    {
        number(first, 0);
        chunks[0].store(first, std::memory_order_relaxed);
    }
    ~HandleTable()
    {
        for (unsigned i = 1; i < chunkCount; ++i)
            delete[] chunks[i].load(std::memory_order_relaxed);
    }
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;

    T* find(const void* handle, HandleType type)
    {
        const HandleKey key = decodeHandle(handle);
        if (key.type != type || key.slot >= Capacity)
            return nullptr;
        Slot* chunk = chunks[key.slot / chunkSize].load(std::memory_order_acquire);
        if (!chunk)
            return nullptr;
        Slot& slot = chunk[key.slot % chunkSize];
        const bool live = slot.live.load(std::memory_order_acquire);
        return live && slot.generation.load(std::memory_order_relaxed) == key.generation ? &slot.object : nullptr;
    }

    // A copy of `initial`, whole before any thread can find it, or nullptr
    // when the table is full.
    T* add(const T& initial = T{})
    {
        std::lock_guard<std::mutex> hold(lock);
        for (unsigned c = 0; c < chunkCount; ++c) {
            Slot* chunk = chunks[c].load(std::memory_order_relaxed);
            if (!chunk) {
                chunk = new Slot[chunkSize];
                number(chunk, c * chunkSize);
                chunks[c].store(chunk, std::memory_order_release);
            }
            for (unsigned i = 0; i < chunkSize && c * chunkSize + i < Capacity; ++i) {
                Slot& slot = chunk[i];
                if (slot.live.load(std::memory_order_relaxed))
                    continue;
                slot.object = initial;
                slot.live.store(true, std::memory_order_release);
                if (slot.index >= taken.load(std::memory_order_relaxed))
                    taken.store(slot.index + 1, std::memory_order_release);
                return &slot.object;
            }
        }
        return nullptr;
    }

    void remove(T* object)
    {
        std::lock_guard<std::mutex> hold(lock);
        Slot& slot = slotOf(object);
        slot.live.store(false, std::memory_order_relaxed);
        slot.generation.fetch_add(1, std::memory_order_relaxed);
    }

    void* handleOf(const T* object, HandleType type)
    {
        Slot& slot = slotOf(object);
        return makeHandle(type, slot.index, slot.generation.load(std::memory_order_relaxed));
    }

    template <typename Visit>
    void forEach(Visit visit)
    {
        const unsigned end = taken.load(std::memory_order_acquire);
        for (unsigned c = 0; c * chunkSize < end; ++c) {
            Slot* chunk = chunks[c].load(std::memory_order_acquire);
            for (unsigned i = 0; i < chunkSize && c * chunkSize + i < end; ++i)
                if (chunk[i].live.load(std::memory_order_acquire))
                    visit(chunk[i].object);
        }
    }

    // Calls use with the lock held: no object is added or removed meanwhile.
    template <typename Use>
    auto withLock(Use use)
    {
        std::lock_guard<std::mutex> hold(lock);
        return use();
    }

private:
    struct Slot {
        T object{};
        std::atomic<std::uint32_t> generation{1};
        std::atomic<bool> live{false};
        unsigned index = 0;
    };

    static void number(Slot* chunk, unsigned firstIndex)
    {
        for (unsigned i = 0; i < chunkSize; ++i)
            chunk[i].index = firstIndex + i;
    }

    Slot& slotOf(const T* object)
    {
        // The object is the first member of its slot.
        return *reinterpret_cast<Slot*>(const_cast<T*>(object));
    }

    Slot first[chunkSize];
    std::atomic<Slot*> chunks[chunkCount] = {};
    // One past the highest slot ever taken: where walks stop.
    std::atomic<unsigned> taken{0};
    std::mutex lock;
};

}  // namespace winport
