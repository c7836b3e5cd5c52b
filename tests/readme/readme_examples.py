#!/usr/bin/env python3
"""Runs every command of the README's console examples, as written, and
checks that each prints what the README shows.

readme_examples.py README TOOL FIXTURES

In a console block, a line starting with "$ " is a command (a line ending
in a backslash continues it); the lines up to the next command are what it
prints on stdout. A shown line that ends in "(on stderr, exit status N)"
is printed on stderr instead, and the command must exit with N. Commands
run with `sh` in a scratch folder holding the files of FIXTURES, with the
folder of TOOL first on PATH, so that `cable-impedance` is the tool built.
Exits 1 when a command prints anything else, or when the README shows no
command at all."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

STDERR_NOTE = re.compile(r"^(.*?)\s+\(on stderr, exit status (\d+)\)$")


def examples(readme):
    """Yields (line number, command, stdout, stderr, status or None)."""
    in_console = False
    current = None
    lines = open(readme, encoding="utf-8").read().split("\n")
    for number, line in enumerate(lines, 1):
        if line.startswith("```"):
            if current:
                yield current
            current = None
            in_console = line == "```console"
            continue
        if not in_console:
            continue
        if current and current["command"].endswith("\\"):
            current["command"] = current["command"][:-1] + line.strip()
            continue
        if line.startswith("$ "):
            if current:
                yield current
            current = {"line": number, "command": line[2:], "stdout": "", "stderr": "", "status": None}
        elif current:
            note = STDERR_NOTE.match(line)
            if note:
                current["stderr"] += note.group(1) + "\n"
                current["status"] = int(note.group(2))
            else:
                current["stdout"] += line + "\n"


def main():
    readme, tool, fixtures = sys.argv[1:4]
    failures = 0
    count = 0
    with tempfile.TemporaryDirectory() as scratch:
        for name in os.listdir(fixtures):
            shutil.copy(os.path.join(fixtures, name), scratch)
        environment = dict(os.environ, PATH=os.path.dirname(os.path.abspath(tool)) + os.pathsep + os.environ["PATH"])
        environment.pop("LC_ALL", None)
        environment["LANG"] = "C.UTF-8"
        for example in examples(readme):
            count += 1
            run = subprocess.run(["sh", "-c", example["command"]], cwd=scratch, env=environment,
                                 capture_output=True, text=True)
            wrong = []
            if run.stdout != example["stdout"]:
                wrong.append(f"stdout {run.stdout!r}, the README shows {example['stdout']!r}")
            if run.stderr != example["stderr"]:
                wrong.append(f"stderr {run.stderr!r}, the README shows {example['stderr']!r}")
            if example["status"] is not None and run.returncode != example["status"]:
                wrong.append(f"exit status {run.returncode}, the README shows {example['status']}")
            for what in wrong:
                print(f"FAIL: README line {example['line']}: {example['command']}: {what}")
            failures += bool(wrong)
    if count == 0:
        print("FAIL: the README shows no console command")
        return 1
    print(f"{count} README commands, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
