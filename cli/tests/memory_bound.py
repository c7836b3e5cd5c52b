#!/usr/bin/env python3
"""Runs the built cable-impedance in batch mode on rows near the longest
record it reads (1 MiB), whose texts expand most when escaped, and on short
rows under a header of such a name, which "json" writes in every row, in
every output format, with TAB rows and CSV records, on 1, 8 and 256 jobs,
and fails when its peak resident memory exceeds 64 MiB or its rows are not
one for each record (counted as a csv reader reads them in csv).
Linux only, with GNU time (/usr/bin/time), which reports each run's peak.

Usage: memory_bound.py TOOL
"""
import csv
import os
import subprocess
import sys

csv.field_size_limit(sys.maxsize)
import tempfile

TOOL = sys.argv[1:]
LIMIT_KIB = 64 * 1024
LONG = 1024 * 1024 - 16

failures = []
with tempfile.TemporaryDirectory() as work:
    inputs = {}
    # TAB rows: texts of control characters (6 bytes each as "\u0001"), of
    # direction overrides (U+202E, 3 bytes, 6 escaped), and of digits, each
    # among short rows.
    path = os.path.join(work, "rows.tsv")
    with open(path, "wb") as file:
        for i in range(24):
            text = [b"\x01" * LONG, "\u202e".encode() * (LONG // 3), b"7" * LONG][i % 3]
            file.write(b"207\t" + text + b"\n" + b"207\t68.1\n" * 50)
    inputs["tab"] = (path, [], 24 * 51, 1)
    # CSV records: a quoted field of control characters and line breaks.
    path = os.path.join(work, "records.csv")
    with open(path, "wb") as file:
        for i in range(24):
            file.write(b'name,207,"' + b"\x01\n" * (LONG // 2 - 8) + b'"\n' + b"x,207,68.1\n" * 50)
    inputs["csv"] = (path, ["--delimiter=,", "--columns=2,3"], 24 * 51, 1)
    # A header naming the inductance with control characters (3 MiB as a
    # JSON key), over short rows that compute.
    path = os.path.join(work, "header.tsv")
    with open(path, "wb") as file:
        file.write(b"\x01" * (LONG // 2) + b"\tC\n" + b"207\t68.1\n" * 60)
    inputs["header"] = (path, ["--header"], 60, 0)

    # The rows a run wrote: its lines, but for csv, whose quoted fields hold
    # line breaks, the records the csv module reads; less the header row.
    # (csv is delimited by ',' for these inputs).
    def written_rows(path, output):
        if output == "csv":
            with open(path, newline="", encoding="utf-8", errors="surrogateescape") as file:
                count = sum(1 for _ in csv.reader(file))
        else:
            with open(path, "rb") as file:
                count = sum(chunk.count(b"\n") for chunk in iter(lambda: file.read(1 << 20), b""))
        return count - (1 if output in ["tsv", "csv"] else 0)

    # Each run is started by GNU time, a small process, which reports its
    # peak: a child started from this script, forked or spawned, counts
    # this script's resident memory in its own peak (a spawned /bin/true
    # "peaks" at what the script holds), and the csv module's reading of
    # long records makes that close to the limit.
    peak_file = os.path.join(work, "peak")

    def run(arguments, stdin, stdout):
        with open(stdin, "rb") as source, open(stdout, "wb") as sink:
            status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", peak_file, *TOOL, *arguments],
                                    stdin=source, stdout=sink).returncode
        with open(peak_file) as file:
            return status, int(file.read().split()[-1])  # after "Command exited with non-zero status 1"

    highest = 0
    out = os.path.join(work, "out")
    for name, (path, options, rows, expected) in inputs.items():
        for output in ["lines", "tsv", "csv", "json"]:
            for jobs in ["1", "8", "256"]:
                case = f"{name} --output={output} --jobs={jobs}"
                status, peak = run(["--batch", "--separator=.", f"--output={output}", f"--jobs={jobs}", *options],
                                   path, out)
                highest = max(highest, peak)
                print(f"{case}: {peak} KiB")
                got = written_rows(out, output)
                if status != expected or got != rows:
                    failures.append(case)
                    print(f"FAIL {case}: status {status}, {got} rows of {rows}")
                if peak > LIMIT_KIB:
                    failures.append(case)
                    print(f"FAIL {case}: peak memory {peak} KiB, more than {LIMIT_KIB}")
    print(f"the highest peak of the runs: {highest} KiB")

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
