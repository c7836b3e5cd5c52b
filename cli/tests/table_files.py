#!/usr/bin/env python3
"""Runs the built cable-impedance in batch mode over spreadsheet-like files
(files/) and compares its output in every format with files/expected/, byte
for byte; reads the input and the CSV output with the csv module and the
JSON with a JSON parser, and checks that every input field comes out in its
place, named by the input's header; feeds both back in (round trips);
checks wrong usage.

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
RESULTS = ["root", "ohms", "error"]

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

    # The input and the CSV output through the csv module, the JSON through
    # a JSON parser: each input record's fields, padded to the header's, and
    # then the results, the same in all three, and in the TSV where no text
    # needs an escape.
    with open(os.path.join(FILES, inputs[0]), "rb") as file:
        records = [row for row in csv_rows(file.read().replace(b"\xef\xbb\xbf", b""),
                                         "\t" if case == "cables" else delimiter) if row]
    names = records[0]
    table = csv_rows(outputs["csv"], delimiter)
    expect(f"{case}: csv header", table[0] == names + RESULTS, str(table[0]))
    expect(f"{case}: a row for each record", len(table) == len(records), f"{len(table)} {len(records)}")
    for record, row in zip(records[1:], table[1:]):
        padded = record + [""] * (len(names) - len(record))
        expect(f"{case}: fields in their cells", row[:len(names)] == padded, f"{row} {padded}")
    objects = [json.loads(line) for line in outputs["json"].decode("utf-8").splitlines()]
    expect(f"{case}: json objects are the csv rows", [list(o.keys()) for o in objects] == [table[0]] * len(objects)
           and [list(o.values()) for o in objects] == table[1:], f"{objects}\n  {table[1:]}")
    tsv = [line.split("\t") for line in outputs["tsv"].decode("utf-8").splitlines()]
    expect(f"{case}: tsv rows have every field", all(len(row) == len(table[0]) for row in tsv), str(tsv))
    for row, fields in zip(tsv[1:], table[1:]):
        if "\\" not in "".join(row):
            expect(f"{case}: tsv row is the csv row", row == fields, f"{row} {fields}")

    # Round trips: the CSV read back in names its own results' columns
    # root_2, ohms_2 and error_2 and gives the same results again; the
    # JSON's texts as a TSV give the same results.
    with tempfile.TemporaryDirectory() as work:
        again = os.path.join(work, "again.csv")
        with open(again, "wb") as file:
            file.write(outputs["csv"])
        separator = options[0]
        columns = [option for option in options if option.startswith("--columns")]
        _, out, _ = run(["--batch", separator, f"--delimiter={delimiter}", "--header", *columns, "--output=csv", again])
        twice = csv_rows(out, delimiter)
        expect(f"{case}: csv round trip names", twice[0] == names + ["root_2", "ohms_2", "error_2"] + RESULTS,
               str(twice[0]))
        expect(f"{case}: csv round trip", [row[:-3] for row in twice[1:]] == table[1:]
               and all(row[-3:] == row[-6:-3] or not any(row[:len(names)]) for row in twice[1:]),
               out.decode(errors="replace"))
        first, second = [int(c) - 1 for c in columns[0].split("=")[1].split(",")]
        texts = "".join(f"{list(o.values())[first]}\t{list(o.values())[second]}\n" for o in objects
                        if any(list(o.values())[:len(names)])).encode("utf-8")
        _, out, _ = run(["--batch", separator, "--output=json"], texts)
        results = [[o[name] for name in RESULTS] for o in objects if any(list(o.values())[:len(names)])]
        expect(f"{case}: json round trip", [[json.loads(line)[name] for name in RESULTS]
                                            for line in out.decode("utf-8").splitlines()] == results,
               out.decode(errors="replace"))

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
