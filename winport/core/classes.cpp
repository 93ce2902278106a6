// Window classes: registered per instance, found by name or atom.
#include "internal.h"

#include <cstdint>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <string_view>

namespace winport {

namespace {

// Classes are the process's: any thread registers them and makes windows.
std::recursive_mutex classesLock;
HandleTable<WindowClass, maxSlots> classes;
ATOM nextAtom = 0xC000;

bool isAtom(LPCWSTR name) { return reinterpret_cast<std::uintptr_t>(name) <= 0xffff; }

bool sameName(const WCHAR* a, const WCHAR* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::towlower(static_cast<wint_t>(*a)) != std::towlower(static_cast<wint_t>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

HINSTANCE moduleOr(HINSTANCE instance) { return instance ? instance : GetModuleHandleW(nullptr); }

WindowClass* findClass(LPCWSTR name, HINSTANCE instance)
{
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    instance = moduleOr(instance);
    WindowClass* found = nullptr;
    classes.forEach([&](WindowClass& c) {
        if (found || c.instance != instance)
            return;
        // A class named by an atom has no name to match.
        if (isAtom(name) ? c.atom == reinterpret_cast<std::uintptr_t>(name) : c.name[0] && sameName(c.name, name))
            found = &c;
    });
    return found;
}

WindowClass* takeClass(LPCWSTR name, HINSTANCE instance)
{
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    WindowClass* found = findClass(name, instance);
    if (found)
        ++found->windowCount;
    return found;
}

void giveBackClass(WindowClass& windowClass)
{
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    --windowClass.windowCount;
}

}  // namespace winport

using namespace winport;

// Wine refuses a NULL name without an error code. A class without a window
// procedure, which Wine registers, is refused: its windows could get no message.
ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (windowClass && !windowClass->lpszClassName)
        return 0;
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpfnWndProc ||
        windowClass->cbClsExtra < 0 || windowClass->cbWndExtra < 0 || windowClass->cbWndExtra > maxWindowBytes) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    const LPCWSTR className = windowClass->lpszClassName;
    if (findClass(className, windowClass->hInstance)) {
        setError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    // A class may be named by an atom of the program's own: it is then its atom.
    const std::wstring_view name(isAtom(className) ? L"" : className);
    if (name.size() >= std::size(WindowClass{}.name)) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WindowClass* c = classes.add();
    if (!c) {
        setError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    name.copy(c->name, name.size());
    c->instance = moduleOr(windowClass->hInstance);
    c->proc = windowClass->lpfnWndProc;
    c->cursor = windowClass->hCursor;
    c->brush = windowClass->hbrBackground;
    c->windowBytes = windowClass->cbWndExtra;
    c->atom = isAtom(className) ? static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(className)) : nextAtom++;
    return c->atom;
}

BOOL WINAPI UnregisterClassW(LPCWSTR className, HINSTANCE instance)
{
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    WindowClass* c = className ? findClass(className, instance) : nullptr;
    if (!c) {
        setError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    if (c->windowCount > 0) {
        setError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    classes.remove(c);
    return TRUE;
}
