// The program entry: main hands the command line to wWinMain as Windows does.
#include <windows.h>

#include <string>

namespace {

// UTF-8 to UTF-32; a byte that starts no valid sequence stands for itself.
std::wstring widen(const char* text)
{
    std::wstring out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned length = *p < 0x80 ? 1 : (*p >> 5) == 0x6 ? 2 : (*p >> 4) == 0xE ? 3 : (*p >> 3) == 0x1E ? 4 : 0;
        char32_t code = length == 1 ? *p : length == 2 ? (*p & 0x1F) : length == 3 ? (*p & 0x0F) : (*p & 0x07);
        for (unsigned i = 1; i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (length == 0) {
            out += static_cast<wchar_t>(*p++);
            continue;
        }
        out += static_cast<wchar_t>(code);
        p += length;
    }
    return out;
}

// The arguments after the program name, quoted where they hold a space.
std::wstring commandLine(int argc, char** argv)
{
    std::wstring line;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = widen(argv[i]);
        if (i > 1)
            line += L' ';
        const bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
        line += quote ? L'"' + argument + L'"' : argument;
    }
    return line;
}

}  // namespace

int main(int argc, char** argv)
{
    std::wstring line = commandLine(argc, argv);
    return wWinMain(GetModuleHandleW(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}
