// Handle encoding, the thread's last error, the module and stock objects.
#include "internal.h"

#include <iterator>

namespace winport {

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;

constexpr std::uintptr_t slotMask = (std::uintptr_t{1} << slotBits) - 1;
constexpr unsigned typeShift = slotBits;
constexpr unsigned generationShift = 16;

// Grey levels of WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH.
constexpr int stockGreys[] = {255, 192, 128, 64, 0};
}  // namespace

void setError(DWORD error) { lastError = error; }

void* makeHandle(HandleType type, unsigned slot, std::uint32_t generation)
{
    const std::uintptr_t value = (std::uintptr_t{generation} << generationShift) |
                                 (std::uintptr_t{static_cast<unsigned>(type)} << typeShift) | (slot + 1);
    return reinterpret_cast<void*>(value);
}

HandleKey decodeHandle(const void* handle)
{
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    const unsigned slotPlusOne = static_cast<unsigned>(value & slotMask);
    return {static_cast<HandleType>((value >> typeShift) & 0xf),
            // Slot 0 (a NULL handle) wraps to an index no table has.
            slotPlusOne - 1u, static_cast<std::uint32_t>(value >> generationShift)};
}

int brushGrey(HBRUSH brush)
{
    const HandleKey key = decodeHandle(brush);
    if (key.type != HandleType::Brush || key.generation != 1 || key.slot >= std::size(stockGreys))
        return -1;
    return stockGreys[key.slot];
}

}  // namespace winport

using namespace winport;

DWORD WINAPI GetLastError(void) { return lastError; }

void WINAPI SetLastError(DWORD error) { lastError = error; }

HMODULE WINAPI GetModuleHandleW(LPCWSTR moduleName)
{
    if (moduleName) {
        setError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HMODULE>(makeHandle(HandleType::Module, 0, 1));
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName)
{
    if (instance || cursorName != IDC_ARROW) {
        setError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HCURSOR>(makeHandle(HandleType::Cursor, 0, 1));
}

HGDIOBJ WINAPI GetStockObject(int object)
{
    if (object < WHITE_BRUSH || object > NULL_BRUSH)
        return nullptr;
    return makeHandle(HandleType::Brush, static_cast<unsigned>(object), 1);
}
