// Every line the layer prints, through one sink.
#include "report.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace winport {

namespace {

std::atomic<ReportSink> sink{nullptr};
// One flag per cause, all false at start; Count sizes the array, so it must stay the last
// enumerator.
std::atomic<bool> told[static_cast<int>(Once::Count)];

void say(const char* format, std::va_list arguments)
{
    char line[1024] = "winport: ";
    // sizeof counts the terminating null, so this is 10 - 1 = 9: the text starts over that null,
    // and vsnprintf cuts it at 1014 characters.
    constexpr std::size_t prefix = sizeof "winport: " - 1;
    std::vsnprintf(line + prefix, sizeof line - prefix, format, arguments);
    // Loaded once, so a sink reset meanwhile cannot turn the tested pointer null. The line lives
    // on this stack: a sink that keeps it must copy it.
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
    std::va_list arguments;
    va_start(arguments, format);
    say(format, arguments);
    va_end(arguments);
    _exit(status);
}

void setReportSink(ReportSink to) { sink = to; }

}  // namespace winport
