// The one way the layer says something: every line it prints, the core's
// and the backends', goes through here to one sink, standard error unless a
// test has taken it.
#pragma once

#include <cstdarg>

namespace winport {

// Prints "winport: " and the formatted text as one line.
void report(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Causes that can come again and again are told once a process.
enum class Once { NoGlContext, NoCloseFormat, ForeignContext, NoWindowFrame, Count };
void reportOnce(Once cause, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Ends the process with `status` after the line: for what the program cannot
// be told through a call's result (a lost window system, a frame that could
// not be captured). No exit handlers run: they would talk to what was lost.
[[noreturn]] void endProcess(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Where the lines go; nullptr puts standard error back. For the tests.
using ReportSink = void (*)(const char* line);
void setReportSink(ReportSink sink);

}  // namespace winport
