// Window classes: registered per instance, found by name or atom.
#include "internal.h"

#include <cstdint>
#include <cwctype>
#include <iterator>
#include <mutex>
#include <string_view>

namespace winport {

namespace {

constexpr unsigned maxClasses = 32;
// Classes are the process's: any thread registers them and makes windows.
std::recursive_mutex classesLock;
WindowClass classes[maxClasses];
bool classLive[maxClasses];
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
    for (unsigned i = 0; i < maxClasses; ++i) {
        if (!classLive[i] || classes[i].instance != instance)
            continue;
        const bool match = isAtom(name) ? classes[i].atom == reinterpret_cast<std::uintptr_t>(name)
                                        : sameName(classes[i].name, name);
        if (match)
            return &classes[i];
    }
    return nullptr;
}

void countWindowOf(WindowClass& windowClass, int change)
{
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    windowClass.windowCount += change;
}

}  // namespace winport

using namespace winport;

ATOM WINAPI RegisterClassExW(const WNDCLASSEXW* windowClass)
{
    if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpfnWndProc ||
        !windowClass->lpszClassName || isAtom(windowClass->lpszClassName)) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::recursive_mutex> hold(classesLock);
    if (findClass(windowClass->lpszClassName, windowClass->hInstance)) {
        setError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    const std::wstring_view name(windowClass->lpszClassName);
    if (name.size() >= std::size(WindowClass{}.name)) {
        setError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    for (unsigned i = 0; i < maxClasses; ++i) {
        if (classLive[i])
            continue;
        WindowClass& c = classes[i];
        c = WindowClass{};
        name.copy(c.name, name.size());
        c.instance = moduleOr(windowClass->hInstance);
        c.proc = windowClass->lpfnWndProc;
        c.cursor = windowClass->hCursor;
        c.brush = windowClass->hbrBackground;
        c.atom = nextAtom++;
        classLive[i] = true;
        return c.atom;
    }
    setError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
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
    classLive[c - classes] = false;
    return TRUE;
}
