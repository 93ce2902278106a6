// Every line the layer prints, through one sink.
#include "report.h"

#include <atomic>
#include <cstdio>
#include <initializer_list>
#include <unistd.h>

namespace winport {

namespace {

std::atomic<ReportSink> sink{nullptr};
std::atomic<bool> told[static_cast<int>(Once::Count)];
std::atomic<bool> ending{false};
thread_local bool endingHere = false;

constexpr std::size_t prefixLength = sizeof "winport: " - 1;
constexpr std::size_t lineSize = 1024;

// `text` into `line` after the prefix, cut where the line is full. Control
// characters are shown as escapes: a setting or a name with a newline or a
// terminal's escape in it would otherwise forge lines of its own.
void escapeInto(char (&line)[lineSize], const char* text)
{
    static const char hex[] = "0123456789abcdef";
    std::size_t at = prefixLength;
    const auto put = [&](std::initializer_list<char> characters) {
        if (at + characters.size() >= lineSize)
            return false;
        for (const char character : characters)
            line[at++] = character;
        return true;
    };
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        bool fits = false;
        if (*c == '\n')
            fits = put({'\\', 'n'});
        else if (*c == '\t')
            fits = put({'\\', 't'});
        else if (*c == '\r')
            fits = put({'\\', 'r'});
        else if (*c < 0x20 || *c == 0x7f)
            fits = put({'\\', 'x', hex[*c >> 4], hex[*c & 15]});
        // UTF-8's C1 controls (U+0080 to U+009F) are a terminal's controls too.
        else if (c[0] == 0xc2 && c[1] >= 0x80 && c[1] <= 0x9f) {
            fits = put({'\\', 'u', '0', '0', hex[c[1] >> 4], hex[c[1] & 15]});
            ++c;
        } else {
            fits = put({static_cast<char>(*c)});
        }
        if (!fits)
            break;
    }
    line[at] = '\0';
}

void say(const char* format, std::va_list arguments)
{
    char text[lineSize];
    std::vsnprintf(text, sizeof text, format, arguments);
    char line[lineSize] = "winport: ";
    escapeInto(line, text);
    if (const ReportSink to = sink.load()) {
        to(line);
        return;
    }
    // One call, so that lines of two threads never mix.
    std::fprintf(stderr, "%s\n", line);
}

}  // namespace

void report(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    say(format, arguments);
    va_end(arguments);
}

void reportOnce(Once cause, const char* format, ...)
{
    // Test and set in one step: of threads racing on a cause, one prints.
    if (told[static_cast<int>(cause)].exchange(true))
        return;
    std::va_list arguments;
    va_start(arguments, format);
    say(format, arguments);
    va_end(arguments);
}

void endProcess(int status, const char* format, ...)
{
    // Threads that see the same loss at once: the first says it and ends the
    // process, the others wait for that end without a line. The thread that
    // ends it may come again where _exit returns to the event loop (the web
    // page): it ends again, saying nothing more.
    const bool first = !ending.exchange(true);
    if (!first && !endingHere) {
        for (;;)
            pause();
    }
    endingHere = true;
    if (first) {
        std::va_list arguments;
        va_start(arguments, format);
        say(format, arguments);
        va_end(arguments);
    }
    _exit(status);
}

void setReportSink(ReportSink to) { sink = to; }

}  // namespace winport
