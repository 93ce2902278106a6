// The table of windows, the thread's last error, the module and stock objects.
#include "internal.h"

#include <iterator>

namespace winport {

// Holds the process's window table and each thread's last error, and makes the fixed handles for
// the module, the arrow cursor and the stock brushes. Those handles are plain encoded values of
// generation 1, with no object in a table behind them. brushGrey decodes what GetStockObject
// encodes, so the two must agree on slot and generation.
HandleTable<WindowData, maxWindows> windows;

namespace {
thread_local DWORD lastError = ERROR_SUCCESS;

// Grey levels of WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH.
constexpr int stockGreys[] = {255, 192, 128, 64, 0};
}  // namespace

void setError(DWORD error) { lastError = error; }

int brushGrey(HBRUSH brush)
{
    const HandleKey key = decodeHandle(brush);
    // NULL_BRUSH sits in slot 5, past the five greys, so it gives -1, as a NULL handle does.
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
        setError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(makeHandle(HandleType::Module, 0, 1));
}

HCURSOR WINAPI LoadCursorW(HINSTANCE instance, LPCWSTR cursorName)
{
    if (instance || cursorName != IDC_ARROW) {
        setError(instance ? ERROR_RESOURCE_DATA_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HCURSOR>(makeHandle(HandleType::Cursor, 0, 1));
}

HGDIOBJ WINAPI GetStockObject(int object)
{
    if (object < WHITE_BRUSH || object > NULL_BRUSH)
        return nullptr;
    // The stock number serves as the slot: GRAY_BRUSH, 2, gives the handle that brushGrey turns
    // into 128.
    return makeHandle(HandleType::Brush, static_cast<unsigned>(object), 1);
}
