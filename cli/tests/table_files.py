#!/usr/bin/env python3
"""Runs the built cable-impedance in batch mode over spreadsheet-like files
(files/) and compares its output in every format with files/expected/, byte
for byte; reads the JSON back with a JSON parser and the CSV with the csv
module, and feeds both back in (round trips); checks wrong usage.

Usage: table_files.py [EMULATOR...] TOOL
"""
import csv
import io
import json
import os
import subprocess
import sys
import tempfile

# The runs start in files/, so a relative path is made absolute.
TOOL = [os.path.abspath(word) if os.path.exists(word) else word for word in sys.argv[1:]]
HERE = os.path.dirname(os.path.abspath(__file__))
FILES = os.path.join(HERE, "files")
FORMATS = ["lines", "tsv", "csv", "json"]
FIELDS = ["inductance", "capacitance", "root", "ohms", "error"]

# name: (options, input files, the csv output's delimiter)
CASES = {
    "us_spreadsheet": (["--separator=.", "--delimiter=,", "--header", "--columns=2,3"], ["us_spreadsheet.csv"], ","),
    "de_spreadsheet": (["--separator=,", "--delimiter=;", "--header", "--columns=2,3"], ["de_spreadsheet.csv"], ";"),
    "cables": (["--separator=.", "--header", "--columns=1,2"], ["cables.tsv"], ","),
}

failures = []


def run(arguments, stdin=b""):
    result = subprocess.run(TOOL + arguments, input=stdin, capture_output=True, cwd=FILES)
    return result.returncode, result.stdout, result.stderr


def expect(name, condition, detail=""):
    if not condition:
        failures.append(name)
        print(f"FAIL {name}\n  {detail}")


def expected(name):
    with open(os.path.join(FILES, "expected", name), "rb") as file:
        return file.read()


def csv_rows(text, delimiter):
    return list(csv.reader(io.StringIO(text.decode("utf-8"), newline=""), delimiter=delimiter))


for case, (options, inputs, delimiter) in CASES.items():
    outputs = {}
    for output in FORMATS:
        status, out, err = run(["--batch", *options, f"--output={output}", *inputs])
        outputs[output] = out
        expect(f"{case} --output={output}", out == expected(f"{case}.{output}"),
               f"got:\n{out.decode(errors='replace')}")
        # Every case holds a failing row.
        expect(f"{case} --output={output}: status 1, no message", status == 1 and err == b"", f"{status} {err!r}")

    # The CSV through the csv module, the JSON through a JSON parser: the
    # same fields, and the same ones as the TSV where no text needs an escape.
    table = csv_rows(outputs["csv"], delimiter)
    expect(f"{case}: csv header", table[0] == FIELDS, str(table[0]))
    objects = [json.loads(line) for line in outputs["json"].decode("utf-8").splitlines()]
    expect(f"{case}: json objects are the csv rows", [[o[f] for f in FIELDS] for o in objects] == table[1:],
           f"{objects}\n  {table[1:]}")
    tsv = [line.split("\t") for line in outputs["tsv"].decode("utf-8").splitlines()]
    expect(f"{case}: tsv rows have five fields", all(len(row) == 5 for row in tsv), str(tsv))
    for row, fields in zip(tsv[1:], table[1:]):
        if "\\" not in "".join(row):
            expect(f"{case}: tsv row is the csv row", row == fields, f"{row} {fields}")

    # Round trips: the CSV read back in, and the JSON's texts as a TSV, give
    # the same output again.
    with tempfile.TemporaryDirectory() as work:
        again = os.path.join(work, "again.csv")
        with open(again, "wb") as file:
            file.write(outputs["csv"])
        separator = options[0]
        _, out, _ = run(["--batch", separator, f"--delimiter={delimiter}", "--header", "--columns=1,2",
                         "--output=csv", again])
        expect(f"{case}: csv round trip", out == outputs["csv"], out.decode(errors="replace"))
        texts = "".join(f"{o['inductance']}\t{o['capacitance']}\n" for o in objects).encode("utf-8")
        _, out, _ = run(["--batch", separator, "--output=json"], texts)
        expect(f"{case}: json round trip", out == outputs["json"], out.decode(errors="replace"))

# Files and stdin in order as one stream, each with its header skipped.
with open(os.path.join(FILES, "cables.tsv"), "rb") as file:
    status, out, _ = run(["--batch", "--separator=.", "--header", "--columns=1,2", "--output=tsv", "cables.tsv", "-"],
                         file.read())
expect("a file, then stdin", out == expected("cables_twice.tsv") and status == 1, out.decode(errors="replace"))

# Every row computed: status 0.
status, out, err = run(["--batch", "--separator=.", "--delimiter=,", "--output=json"], b"250,100\n\"121\",4000\n")
expect("all rows computed: status 0", status == 0 and err == b"" and len(out.splitlines()) == 2, f"{status} {out!r}")

# A separator that the format must quote or escape, in the texts and in the
# root alike; the guarded command's lines.
separators = [
    (["--separator", '"', "--output=csv"], b'207\t68"1\n', b'207,"68""1","55""1329989851134",55,\n'),
    (["--separator", ",", "--output=csv"], b"207\t68,1\n", b'207,"68,1","55,1329989851134",55,\n'),
    (["--separator", '"', "--output=json"], b'207\t68"1\n',
     b'{"inductance":"207","capacitance":"68\\"1","root":"55\\"1329989851134","ohms":"55","error":""}\n'),
    (["--guarded", "--separator", ".", "--output=csv"], b"207\t68.1\n5\t0\n",
     b"207,68.1,55.1329989851134,55,\n5,0,,,Division by zero\n"),
]
for arguments, stdin, row in separators:
    status, out, _ = run(["--batch", *arguments], stdin)
    expect(f"rows with {' '.join(arguments)}", out.endswith(row), f"{out!r}\n  want the rows {row!r}")

# Wrong usage: a message that says what is wrong, status 2, nothing written.
usage = [
    (["--batch", "--output=xml"], "cable-impedance: --output takes lines, tsv, csv or json, not 'xml'"),
    (["--batch", "--columns=0,2"], "cable-impedance: --columns takes two column numbers from 1, such as 2,3, not '0,2'"),
    (["--batch", "--delimiter=|"], "cable-impedance: --delimiter takes TAB, ',' or ';', not '|'"),
    # The escape character of the batch output cannot be a separator.
    (["--batch", "--separator=\\"], "cable-impedance: --separator takes one character that is not a digit, "
     "'+', '-', 'E', 'e', a space, a backslash, or a control or invisible character, not '\\\\'"),
    (["--header", "207", "68.1"], "cable-impedance: --header applies to --batch only"),
    (["--batch", "cables.tsv", "missing.csv"], "cable-impedance: cannot read 'missing.csv': No such file or directory"),
    (["--batch", "cables.tsv", "expected"], "cable-impedance: cannot read 'expected': Is a directory"),
]
for arguments, message in usage:
    status, out, err = run(arguments, b"250\t100\n")
    first = err.decode(errors="replace").splitlines()[:1]
    expect(f"usage {' '.join(arguments)}", status == 2 and out == b"" and first == [message], f"{status} {out!r} {err!r}")

print(f"{len(failures)} failed")
sys.exit(1 if failures else 0)
