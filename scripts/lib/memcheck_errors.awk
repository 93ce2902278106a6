# Sorts the errors of a valgrind memcheck XML report (--xml=yes) into ours
# and the libraries'. An error is ours when the innermost frame of its stack
# outside the C and C++ runtime and valgrind's own replacements is ours: in
# the program `demo` (built from our sources only) or in a source file under
# `sources` (a folder of ours, e.g. winport/). Every stack of the main thread
# ends in our main, so a frame of ours further out says nothing: Mesa's own
# faults during our glDrawArrays are Mesa's.
#
#   awk -v demo=PATH -v sources="DIR DIR ..." -f memcheck_errors.awk REPORT.xml
#
# Prints one line per error of ours ("Kind: what, at function (file:line)"),
# then "COUNTS <ours> <theirs>".

function text_of(line) {
  sub(/^[ \t]*<[^>]*>/, "", line)
  sub(/<\/[^>]*>[ \t]*$/, "", line)
  gsub(/&lt;/, "<", line)
  gsub(/&gt;/, ">", line)
  gsub(/&quot;/, "\"", line)
  gsub(/&apos;/, "'", line)
  gsub(/&amp;/, "\\&", line)
  return line
}

# The C library, the dynamic loader, the C++ and GCC runtimes and valgrind's
# malloc and string replacements: a call into them is made on someone's behalf.
function runtime(object) {
  return object ~ /\/(vgpreload_[^\/]*|libc\.so[^\/]*|ld-linux[^\/]*|libstdc\+\+\.so[^\/]*|libgcc_s\.so[^\/]*|libm\.so[^\/]*)$/
}

function ours(object, dir) {
  if (object == demo)
    return 1
  for (i = 1; i <= source_count; ++i)
    if (dir == source[i] || index(dir, source[i] "/") == 1)
      return 1
  return 0
}

BEGIN {
  source_count = split(sources, source, " ")
  in_error = 0
  ours_count = 0
  theirs_count = 0
}

/^[ \t]*<error>/ {
  in_error = 1
  stacks = 0
  verdict = ""
  kind = what = place = ""
  next
}

in_error && /^[ \t]*<kind>/ { kind = text_of($0) }
in_error && /^[ \t]*<what>/ { what = text_of($0) }
# A leak's description is the first text of its <xwhat>.
in_error && what == "" && /^[ \t]*<text>/ { what = text_of($0) }

in_error && /^[ \t]*<stack>/ { ++stacks }

in_error && stacks == 1 && /^[ \t]*<frame>/ { object = fn = dir = file = line = "" }
in_error && stacks == 1 && /^[ \t]*<obj>/ { object = text_of($0) }
in_error && stacks == 1 && /^[ \t]*<fn>/ { fn = text_of($0) }
in_error && stacks == 1 && /^[ \t]*<dir>/ { dir = text_of($0) }
in_error && stacks == 1 && /^[ \t]*<file>/ { file = text_of($0) }
in_error && stacks == 1 && /^[ \t]*<line>/ { line = text_of($0) }
in_error && stacks == 1 && /^[ \t]*<\/frame>/ && verdict == "" && !runtime(object) {
  verdict = ours(object, dir) ? "ours" : "theirs"
  if (verdict == "ours")
    place = (fn == "" ? "?" : fn) (file == "" ? "" : " (" file ":" line ")")
}

/^[ \t]*<\/error>/ {
  in_error = 0
  if (verdict == "ours") {
    ++ours_count
    print kind ": " what ", at " place
  } else {
    ++theirs_count
  }
}

END { print "COUNTS " ours_count " " theirs_count }
