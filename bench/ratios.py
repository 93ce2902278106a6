"""The arithmetic and the table of bench/run.

Each measurement becomes rows of six tab-separated fields: comparison,
measured, spread, goal, met, detail. The goals of the Google Benchmark
programs come from their JSON context (bench/ratio_reporter.h); those of the
measurements bench/run makes itself are here, and bench/startup's and the
page weight test's (demo/CMakeLists.txt) are read from here. Every median of
the benchmarks' scripts is taken here.

  ratios.py benchmark FILE.json       rows of one benchmark program's report
  ratios.py frame FILE RUNS SECONDS [PAIR]
                                      FILE: "DEMO_FPS DEMO_ALLOCS DEMO_CPU_US DEMO_SERVER_US
                                      BARE_FPS BARE_ALLOCS BARE_CPU_US BARE_SERVER_US" a pair
                                      (the CPU times a frame, nan where not read)
  ratios.py memory FILE SECONDS [PAIR]
                                      FILE: "DEMO_RSS DEMO_DIRTY BARE_RSS BARE_DIRTY" in kB a pair
  ratios.py startup LINE [PAIR]       LINE: bench/startup's last line
  ratios.py startup-summary FILE [PAIR]
                                      FILE: "DEMO_MS BARE_MS" a pair; bench/startup's last two lines
PAIR names the two programs measured, as PAIRS below has them (x11 unless
given), which sets the rows' labels and goals.
  ratios.py median                    the median of the numbers on stdin, one a line
  ratios.py web-weight HTML JS WASM [HTML_GZ JS_GZ WASM_GZ]
                                      the page's three files, in bytes, and gzip-compressed
  ratios.py web-first-frame FILE      FILE: "DEMO_MS BARE_MS DEMO_MS BARE_MS" a pair, by the
                                      page's counter and on screen (bench/web/run)
  ratios.py web-cpu FILE              FILE: "WASM_NS NATIVE_NS" a pair, each a run's median
  ratios.py table [--markdown] ROWS   the table of the rows, then how many goals are met
"""

import json
import math
import re
import statistics
import sys
import typing

# The demo's frame rate over the bare loop's: the layer may cost 1 %.
FRAME_RATE_AT_LEAST = 0.99
# Allocations per frame beyond the bare loop's: fewer than one in twenty
# frames is a one-off during the run, not an allocation a frame.
ADDED_ALLOCATIONS_AT_MOST = 0.05
# The CPU time a presented frame costs, the program's and the X server's or
# compositor's, over the bare loop's.
FRAME_CPU_AT_MOST = 1.02
# Exec to the first presented frame, over the bare loop's.
STARTUP_AT_MOST = 1.10
# Resident and private dirty memory beyond the bare loop's, in MiB.
ADDED_MEMORY_AT_MOST_MIB = 1.0
# The page's index.html, .js and .wasm together, uncompressed: 128 KiB.
PAGE_BYTES_AT_MOST = 131_072
# Navigation to the first presented frame, over the bare WebGL page's.
WEB_FIRST_FRAME_AT_MOST = 1.5
# The frame's CPU work as WebAssembly under Node, over the native build's.
WASM_CPU_AT_MOST = 1.5


class Pair(typing.NamedTuple):
    """The demo, as run, against a bare loop: the rows' labels and goals."""
    reference: str  # the bare loop, in the labels
    server: str  # what draws the frames on the screen
    subject: str = ""  # how the demo runs, where not as a user runs it
    startup_at_most: float = STARTUP_AT_MOST
    added_memory_at_most_mib: float = ADDED_MEMORY_AT_MOST_MIB

    def label(self, measure, between="÷"):
        return f"{measure}{', ' + self.subject if self.subject else ''} {between} {self.reference}"


# weston draws no frame, so the demo's Wayland rows are measured against a
# bare loop framed by the same libdecor, with goals as tight as the X ones
# would be without its cost; the frameless loop's rows stay beside them, with
# the demo framed as a user gets it and with no libdecor plugin to draw one.
PAIRS = {
    "x11": Pair("bare loop", "X server"),
    "wayland": Pair("bare Wayland loop + libdecor", "compositor", startup_at_most=1.05,
                    added_memory_at_most_mib=0.5),
    "wayland-frameless": Pair("frameless bare Wayland loop", "compositor"),
    "wayland-no-plugin": Pair("frameless bare Wayland loop", "compositor", subject="no libdecor plugin"),
}


def row(comparison, measured, spread, goal, met, detail):
    return "\t".join([comparison, measured, spread, goal, "yes" if met else "no", detail])


def counted(number, noun):
    return f"{number} {noun}{'' if int(number) == 1 else 's'}"


def spread(values):
    return f"{min(values):.3f}–{max(values):.3f}"


def benchmark_rows(path):
    with open(path) as file:
        report = json.load(file)
    to_ns = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}
    # Times by benchmark, in the order of their repetitions, and the order in
    # which the program registers them, which the rows keep.
    times = {}
    order = {}
    for run in report["benchmarks"]:
        if run.get("run_type", "iteration") == "iteration" and not run.get("error_occurred"):
            times.setdefault(run["run_name"], []).append(run["real_time"] * to_ns[run["time_unit"]])
            order[run["run_name"]] = run["family_index"]
    goals = []
    for key, text in report["context"].items():
        if key.startswith("goal "):
            ours, reference, goal = re.fullmatch(r"(\S+) / (\S+) <= ([0-9.]+)", text).groups()
            if ours in times and reference in times:
                goals.append((order[ours], key[len("goal "):], ours, reference, float(goal)))
    rows = []
    for _, comparison, ours, reference, goal in sorted(goals):
        ours_ns = statistics.median(times[ours])
        reference_ns = statistics.median(times[reference])
        ratio = ours_ns / reference_ns
        # The repetitions run in a random order: repetition i of one beside
        # repetition i of the other is a random pairing within the same run.
        ratios = [o / r for o, r in zip(times[ours], times[reference])]
        detail = (f"{ours} {ours_ns:.0f} ns, {reference} {reference_ns:.0f} ns; "
                  f"medians of {counted(len(ratios), 'repetition')}")
        rows.append(row(comparison, f"{ratio:.3f}", spread(ratios), f"≤ {goal:.2f}", ratio <= goal, detail))
    return rows


def read_pairs(path):
    with open(path) as file:
        return [[float(value) for value in line.split()] for line in file if line.strip()]


def frame_rows(path, runs, seconds, pair="x11"):
    pair = PAIRS[pair]
    pairs = read_pairs(path)
    ratios = [demo / bare for demo, _, _, _, bare, _, _, _ in pairs]
    ratio = statistics.median(ratios)
    demo_fps = statistics.median(p[0] for p in pairs)
    bare_fps = statistics.median(p[4] for p in pairs)
    demo_allocations = statistics.mean(p[1] for p in pairs)
    bare_allocations = statistics.mean(p[5] for p in pairs)
    added = demo_allocations - bare_allocations
    rows = [
        row(pair.label("frame rate"), f"{ratio:.3f}", spread(ratios), f"≥ {FRAME_RATE_AT_LEAST:.2f}",
            ratio >= FRAME_RATE_AT_LEAST,
            f"demo {demo_fps:.0f} fps, bare {bare_fps:.0f} fps; median of {counted(runs, 'pair')} of {seconds} s"),
        row(pair.label("allocations per frame", "over"), f"{added:+.2f}", "", "0 added",
            added <= ADDED_ALLOCATIONS_AT_MOST,
            f"demo {demo_allocations:.2f}, bare {bare_allocations:.2f} a frame"),
    ]
    for whose, column in (("CPU time a frame", 2), (f"{pair.server}'s CPU time a frame", 3)):
        demo = [p[column] for p in pairs]
        bare = [p[column + 4] for p in pairs]
        # A server whose time cannot be read has no row.
        if any(math.isnan(value) for value in demo + bare):
            continue
        cpu_ratios = [d / b for d, b in zip(demo, bare)]
        cpu_ratio = statistics.median(cpu_ratios)
        rows.append(row(pair.label(whose), f"{cpu_ratio:.3f}", spread(cpu_ratios), f"≤ {FRAME_CPU_AT_MOST:.2f}",
                        cpu_ratio <= FRAME_CPU_AT_MOST,
                        f"demo {statistics.median(demo):.0f} µs, bare {statistics.median(bare):.0f} µs of user and "
                        f"system time a presented frame; median of {counted(runs, 'pair')}"))
    return rows


def memory_rows(path, seconds, pair="x11"):
    pair = PAIRS[pair]
    goal = pair.added_memory_at_most_mib
    pairs = read_pairs(path)
    rows = []
    for name, column in (("resident memory", 0), ("private dirty memory", 1)):
        demo = [pair[column] for pair in pairs]
        bare = [pair[column + 2] for pair in pairs]
        ratios = [d / b for d, b in zip(demo, bare)]
        ratio = statistics.median(ratios)
        added_mib = statistics.median(d - b for d, b in zip(demo, bare)) / 1024
        rows.append(row(pair.label(name), f"{ratio:.3f} ({added_mib:+.1f} MiB)", spread(ratios),
                        f"≤ bare + {goal:g} MiB", added_mib <= goal,
                        f"demo {statistics.median(demo) / 1024:.1f} MiB, bare {statistics.median(bare) / 1024:.1f} MiB"
                        f" after {seconds} s; median of {counted(len(pairs), 'pair')}"))
    return rows


def startup_summary(path, pair="x11"):
    goal = PAIRS[pair].startup_at_most
    pairs = read_pairs(path)
    ratio = statistics.median(demo / bare for demo, bare in pairs)
    demo_ms = statistics.median(p[0] for p in pairs)
    bare_ms = statistics.median(p[1] for p in pairs)
    return [f"median demo / bare: {ratio:.3f} (goal at most {goal:.2f})"
            f"{'' if ratio <= goal else ': missed'}",
            f"startup ratio {ratio:.3f} demo_ms {demo_ms:.1f} bare_ms {bare_ms:.1f}"]


def median_line(lines):
    values = [float(line) for line in lines if line.strip()]
    return [str(statistics.median(values))] if values else []


def startup_rows(line, pair="x11"):
    pair = PAIRS[pair]
    goal = pair.startup_at_most
    ratio, demo_ms, bare_ms = (float(value) for value in re.fullmatch(
        r"startup ratio ([0-9.]+) demo_ms ([0-9.]+) bare_ms ([0-9.]+)", line).groups())
    return [row(pair.label("exec to first frame"), f"{ratio:.3f}", "", f"≤ {goal:.2f}", ratio <= goal, f"demo {demo_ms:.1f} ms, bare {bare_ms:.1f} ms (medians, bench/startup)")]


def web_weight_rows(html, js, wasm, *compressed):
    html, js, wasm = int(html), int(js), int(wasm)
    total = html + js + wasm
    detail = f"index.html {html}, talo_demo.js {js}, talo_demo.wasm {wasm} bytes, uncompressed"
    if compressed:
        detail += f"; {sum(int(size) for size in compressed)} gzip-compressed ({', '.join(compressed)})"
    return [row("page weight", f"{total} bytes", "", f"≤ {PAGE_BYTES_AT_MOST // 1024} KiB", total <= PAGE_BYTES_AT_MOST,
                detail)]


def web_first_frame_rows(path):
    """Rows by the page's frame counter and on screen: "DEMO BARE DEMO BARE" a pair, in ms."""
    measured = read_pairs(path)
    rows = []
    for how, first in (("by the frame counter", 0), ("on screen", 2)):
        pairs = [line[first:first + 2] for line in measured]
        ratios = [demo / bare for demo, bare in pairs]
        ratio = statistics.median(ratios)
        rows.append(row(f"page to first frame ÷ bare WebGL page, {how}", f"{ratio:.3f}", spread(ratios),
                    f"≤ {WEB_FIRST_FRAME_AT_MOST:.2f}", ratio <= WEB_FIRST_FRAME_AT_MOST,
                    f"demo {statistics.median(p[0] for p in pairs):.1f} ms, bare "
                    f"{statistics.median(p[1] for p in pairs):.1f} ms from navigation; median of "
                    f"{counted(len(pairs), 'pair')} in Chromium"))
    return rows


def web_cpu_rows(path):
    pairs = read_pairs(path)
    wasm_ns = statistics.median(p[0] for p in pairs)
    native_ns = statistics.median(p[1] for p in pairs)
    ratio = wasm_ns / native_ns
    return [row("frame CPU work, WebAssembly ÷ native", f"{ratio:.3f}", spread([w / n for w, n in pairs]),
                f"≤ {WASM_CPU_AT_MOST:.2f}", ratio <= WASM_CPU_AT_MOST,
                f"wasm {wasm_ns:.0f} ns under Node, native {native_ns:.0f} ns a frame; medians of "
                f"{counted(len(pairs), 'pair')} of runs")]


HEADER = ["comparison", "measured", "spread", "goal", "met", "detail"]


def table(path, markdown):
    with open(path) as file:
        rows = [line.rstrip("\n").split("\t") for line in file if line.strip()]
    lines = []
    if markdown:
        lines.append("| " + " | ".join(HEADER) + " |")
        lines.append("|" + "|".join("---" for _ in HEADER) + "|")
        lines += ["| " + " | ".join(cells) + " |" for cells in rows]
    else:
        widths = [max(len(cells[i]) for cells in rows + [HEADER]) for i in range(len(HEADER))]
        lines += ["  ".join(cell.ljust(width) for cell, width in zip(cells, widths)).rstrip()
                  for cells in [HEADER] + rows]
    met = sum(cells[4] == "yes" for cells in rows)
    lines += ["", f"goals met: {met} of {len(rows)}"]
    return lines


def main(arguments):
    command, *rest = arguments
    if command == "benchmark":
        lines = benchmark_rows(rest[0])
    elif command == "frame":
        lines = frame_rows(*rest[:4])
    elif command == "memory":
        lines = memory_rows(*rest[:3])
    elif command == "startup":
        lines = startup_rows(*rest[:2])
    elif command == "startup-summary":
        lines = startup_summary(*rest[:2])
    elif command == "median":
        lines = median_line(sys.stdin)
    elif command == "web-weight":
        lines = web_weight_rows(*rest[:6])
    elif command == "web-first-frame":
        lines = web_first_frame_rows(rest[0])
    elif command == "web-cpu":
        lines = web_cpu_rows(rest[0])
    elif command == "table":
        markdown = rest[0] == "--markdown"
        lines = table(rest[-1], markdown)
    else:
        raise SystemExit(f"ratios.py: unknown command {command}")
    if lines:
        print("\n".join(lines))


if __name__ == "__main__":
    main(sys.argv[1:])
