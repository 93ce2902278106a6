"""bench/ratios.py: the figures and goals of bench/run's table."""

import json
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import ratios  # noqa: E402


def cells(rows):
    return [row.split("\t") for row in rows]


class Files(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def write(self, name, text):
        path = pathlib.Path(self.folder.name) / name
        path.write_text(text)
        return str(path)


class BenchmarkRows(Files):
    def test_ratio_of_medians_in_registration_order_across_time_units(self):
        def runs(name, family, unit, times):
            return [{"name": name, "run_name": name, "run_type": "iteration", "family_index": family,
                     "repetition_index": i, "real_time": t, "time_unit": unit} for i, t in enumerate(times)]
        report = {
            # The context is sorted by key; the rows follow the registration.
            "context": {"goal a later pair": "laterOurs / laterTheirs <= 1.10",
                        "goal the first pair": "firstOurs / firstTheirs <= 1.00",
                        "goal not run": "missingOurs / missingTheirs <= 1.00",
                        "host_name": "here"},
            "benchmarks": runs("firstOurs", 0, "ns", [110, 300, 120]) +
                          runs("firstTheirs", 1, "us", [0.1, 0.1, 0.2]) +
                          runs("laterOurs", 2, "ns", [99, 100, 101]) +
                          runs("laterTheirs", 3, "ns", [100, 100, 100]) +
                          # Aggregates are not repetitions.
                          [{"name": "laterOurs_mean", "run_name": "laterOurs", "run_type": "aggregate",
                            "aggregate_name": "mean", "family_index": 2, "real_time": 9999, "time_unit": "ns"}],
        }
        rows = cells(ratios.benchmark_rows(self.write("report.json", json.dumps(report))))
        self.assertEqual([row[0] for row in rows], ["the first pair", "a later pair"])
        self.assertEqual(rows[0][1:5], ["1.200", "0.600–3.000", "≤ 1.00", "no"])
        self.assertEqual(rows[1][1:5], ["1.000", "0.990–1.010", "≤ 1.10", "yes"])
        self.assertIn("firstOurs 120 ns, firstTheirs 100 ns; medians of 3 repetitions", rows[0][5])


class PairedRows(Files):
    def test_frame_rate_and_cpu_are_medians_of_pair_ratios_against_their_goals(self):
        # Per side: fps, allocations, µs of CPU a frame, the X server's µs a frame.
        pairs = self.write("frame.txt", "98 15.00 101 50   100 15.00 100 50\n"
                                        "99 15.08 103 50   100 15.00 100 50\n"
                                        "100 15.00 102 51  100 15.00 100 50\n"
                                        "200 15.08 50 100  100 15.00 100 50\n")
        rate, allocations, cpu, server = cells(ratios.frame_rows(pairs, "4", "3"))
        # Four pairs: the middle two ratios, 0.99 and 1.00, averaged.
        self.assertEqual(rate[1:5], ["0.995", "0.980–2.000", "≥ 0.99", "yes"])
        self.assertEqual(allocations[1:5], ["+0.04", "", "0 added", "yes"])
        # CPU: 1.01, 1.03, 1.02 and 0.5, the middle two averaged; the server's 1.0 and 1.02.
        self.assertEqual(cpu[0], "CPU time a frame ÷ bare loop")
        self.assertEqual(cpu[1:5], ["1.015", "0.500–1.030", "≤ 1.02", "yes"])
        self.assertIn("demo 102 µs, bare 100 µs", cpu[5])
        self.assertEqual(server[0], "X server's CPU time a frame ÷ bare loop")
        self.assertEqual(server[1:5], ["1.010", "1.000–2.000", "≤ 1.02", "yes"])

        slower = self.write("slower.txt", "98 15.2 103 52 100 15 100 50\n98.9 15.2 103 52 100 15 100 50\n")
        self.assertEqual([row[4] for row in cells(ratios.frame_rows(slower, "2", "3"))], ["no"] * 4)

    def test_a_server_whose_cpu_time_was_not_read_has_no_row(self):
        pairs = self.write("frame.txt", "100 15 100 nan 100 15 100 50\n")
        self.assertEqual([row[0] for row in cells(ratios.frame_rows(pairs, "1", "3"))],
                         ["frame rate ÷ bare loop", "allocations per frame over bare loop",
                          "CPU time a frame ÷ bare loop"])

    def test_memory_goal_is_the_added_mebibytes_not_the_ratio(self):
        # Rss: 1 % more but 2 MiB more, missed; dirty: 50 % more but 0.5 MiB, met.
        pairs = self.write("memory.txt", "206848 1536 204800 1024\n206848 1536 204800 1024\n")
        rss, dirty = cells(ratios.memory_rows(pairs, "2"))
        self.assertEqual(rss[1:5], ["1.010 (+2.0 MiB)", "1.010–1.010", "≤ bare + 1 MiB", "no"])
        self.assertEqual(dirty[1:5], ["1.500 (+0.5 MiB)", "1.500–1.500", "≤ bare + 1 MiB", "yes"])

    def test_startup_summary_is_the_median_of_pair_ratios_and_of_each_side(self):
        # Ratios 1.2, 1.0, 1.05 and 3.0: the middle two averaged, 1.125.
        pairs = self.write("startup.txt", "120 100\n100 100\n105 100\n300 100\n")
        self.assertEqual(ratios.startup_summary(pairs), [
            "median demo / bare: 1.125 (goal at most 1.10): missed",
            "startup ratio 1.125 demo_ms 112.5 bare_ms 100.0",
        ])
        # Its last line is the one bench/run reads into its table.
        (row,) = cells(ratios.startup_rows(ratios.startup_summary(pairs)[-1]))
        self.assertEqual(row[1:5], ["1.125", "", "≤ 1.10", "no"])
        met = self.write("met.txt", "110 100\n")
        self.assertEqual(ratios.startup_summary(met)[0], "median demo / bare: 1.100 (goal at most 1.10)")

    def test_startup_line(self):
        (row,) = cells(ratios.startup_rows("startup ratio 1.100 demo_ms 110.0 bare_ms 100.0"))
        self.assertEqual(row[1:5], ["1.100", "", "≤ 1.10", "yes"])
        self.assertIn("demo 110.0 ms, bare 100.0 ms", row[5])

    def test_each_pair_names_its_programs_and_sets_its_goals(self):
        # The same made-up figures: first frame 1.08 ×, memory +0.75 MiB.
        line = "startup ratio 1.080 demo_ms 108.0 bare_ms 100.0"
        frames = self.write("frame.txt", "100 15 100 50 100 15 100 50\n")
        memory = self.write("memory.txt", "2816 2816 2048 2048\n")
        cases = [
            ("x11", "bare loop", "X server", "≤ 1.10", "≤ bare + 1 MiB", "yes"),
            ("wayland", "bare Wayland loop + libdecor", "compositor", "≤ 1.05", "≤ bare + 0.5 MiB", "no"),
            ("wayland-frameless", "frameless bare Wayland loop", "compositor", "≤ 1.10", "≤ bare + 1 MiB", "yes"),
        ]
        for pair, reference, server, startup_goal, memory_goal, met in cases:
            with self.subTest(pair=pair):
                startup = cells(ratios.startup_rows(line, pair))
                rows = startup + cells(ratios.frame_rows(frames, "1", "3", pair)) + \
                    cells(ratios.memory_rows(memory, "2", pair))
                self.assertEqual([row[0] for row in rows], [
                    f"exec to first frame ÷ {reference}", f"frame rate ÷ {reference}",
                    f"allocations per frame over {reference}", f"CPU time a frame ÷ {reference}",
                    f"{server}'s CPU time a frame ÷ {reference}", f"resident memory ÷ {reference}",
                    f"private dirty memory ÷ {reference}"])
                self.assertEqual([row[3:5] for row in (rows[0], rows[5], rows[6])],
                                 [[startup_goal, met], [memory_goal, met], [memory_goal, met]])
        self.assertEqual(ratios.startup_summary(self.write("startup.txt", "108 100\n"), "wayland")[0],
                         "median demo / bare: 1.080 (goal at most 1.05): missed")
        (no_plugin,) = cells(ratios.startup_rows(line, "wayland-no-plugin"))
        self.assertEqual(no_plugin[0], "exec to first frame, no libdecor plugin ÷ frameless bare Wayland loop")


class WebRows(Files):
    def test_page_weight_counts_all_three_files_against_128_kib(self):
        (row,) = cells(ratios.web_weight_rows("1072", "50000", "80000"))
        self.assertEqual(row[1:5], ["131072 bytes", "", "≤ 128 KiB", "yes"])
        (heavier,) = cells(ratios.web_weight_rows("1073", "50000", "80000"))
        self.assertEqual(heavier[4], "no")
        # Compressed, the files are told beside and have no goal.
        (compressed,) = cells(ratios.web_weight_rows("1073", "50000", "80000", "500", "15000", "40000"))
        self.assertEqual(compressed[4], "no")
        self.assertTrue(compressed[5].endswith("; 55500 gzip-compressed (500, 15000, 40000)"), compressed[5])

    def test_first_frame_is_the_median_of_pair_ratios_by_counter_and_on_screen(self):
        pairs = self.write("first.txt", "150 100 240 100\n120 100 160 100\n400 100 150 100\n")
        counter, screen = cells(ratios.web_first_frame_rows(pairs))
        self.assertEqual(counter[0], "page to first frame ÷ bare WebGL page, by the frame counter")
        self.assertEqual(counter[1:5], ["1.500", "1.200–4.000", "≤ 1.50", "yes"])
        self.assertEqual(screen[0], "page to first frame ÷ bare WebGL page, on screen")
        self.assertEqual(screen[1:5], ["1.600", "1.500–2.400", "≤ 1.50", "no"])

    def test_cpu_is_the_ratio_of_the_medians_of_each_side(self):
        # The medians, 300 and 200, not the median of the pairs' ratios (1.0).
        pairs = self.write("cpu.txt", "300 100\n200 200\n310 300\n")
        (row,) = cells(ratios.web_cpu_rows(pairs))
        self.assertEqual(row[1:5], ["1.500", "1.000–3.000", "≤ 1.50", "yes"])


class Median(unittest.TestCase):
    def test_median_of_lines_odd_even_and_none(self):
        cases = [(["3\n", "1\n", "2\n"], ["2.0"]), (["4\n", "1.5\n", "\n", "2\n", "10\n"], ["3.0"]), ([], [])]
        for lines, expected in cases:
            with self.subTest(lines=lines):
                self.assertEqual(ratios.median_line(lines), expected)


class Table(Files):
    def test_markdown_rows_and_goals_met(self):
        rows = self.write("rows.tsv", ratios.row("a ÷ b", "1.000", "0.9–1.1", "≤ 1.00", True, "d") + "\n" +
                          ratios.row("c ÷ d", "2.000", "", "≤ 1.00", False, "e") + "\n")
        self.assertEqual(ratios.table(rows, markdown=True), [
            "| comparison | measured | spread | goal | met | detail |",
            "|---|---|---|---|---|---|",
            "| a ÷ b | 1.000 | 0.9–1.1 | ≤ 1.00 | yes | d |",
            "| c ÷ d | 2.000 |  | ≤ 1.00 | no | e |",
            "",
            "goals met: 1 of 2",
        ])
        plain = ratios.table(rows, markdown=False)
        self.assertEqual(plain[0].split(), ["comparison", "measured", "spread", "goal", "met", "detail"])
        self.assertEqual(plain[2].split(), ["c", "÷", "d", "2.000", "≤", "1.00", "no", "e"])


if __name__ == "__main__":
    unittest.main()
