"""unpack_test.py UNPACK-RESULTS.sh

unpack-results.sh against small archives of the kind a hostile emulated
system could write: plain files are unpacked; an archive holding a link, a
hard link, a device or a FIFO is refused before anything is written, and
nothing lands outside the folder, whoever runs it.
"""
import io
import os
import subprocess
import sys
import tarfile
import tempfile

unpack = sys.argv[1]
work = tempfile.mkdtemp()
outside = os.path.join(work, "outside")
os.mkdir(outside)
secret = os.path.join(outside, "secret")
with open(secret, "w") as f:
    f.write("host file\n")


def plain(name, text=b"guest\n"):
    member = tarfile.TarInfo(name)
    member.size = len(text)
    member.mode = 0o777
    return member, text


def special(name, kind, target=""):
    member = tarfile.TarInfo(name)
    member.type = kind
    member.linkname = target
    member.devmajor, member.devminor = 1, 3
    return member, None


def folder(name):
    member = tarfile.TarInfo(name)
    member.type = tarfile.DIRTYPE
    member.mode = 0o777
    return member, None


# name, members, whether the archive is unpacked
cases = [
    ("plain files", [folder("."), plain("end_to_end.status", b"0\n"), folder("sub"),
                     plain("sub/screenshot.bmp")], True),
    ("a link to a host file", [plain("a.status", b"0\n"), special("a.log", tarfile.SYMTYPE, secret)], False),
    ("a hard link to a host file", [special("a.log", tarfile.LNKTYPE, secret)], False),
    ("a linked folder written through", [special("d", tarfile.SYMTYPE, outside),
                                         plain("d/planted")], False),
    ("a device", [special("a.log", tarfile.CHRTYPE)], False),
    ("a FIFO", [special("a.log", tarfile.FIFOTYPE)], False),
    ("a name leaving the folder", [plain("../planted")], False),
]

failures = 0
for number, (what, members, accepted) in enumerate(cases):
    archive = os.path.join(work, f"{number}.tar")
    with tarfile.open(archive, "w", format=tarfile.GNU_FORMAT) as tar:
        for member, data in members:
            tar.addfile(member, io.BytesIO(data) if data is not None else None)
    target = os.path.join(work, f"results-{number}")
    os.mkdir(target, 0o755)
    run = subprocess.run(["sh", unpack, archive, target], capture_output=True, text=True)
    found = sorted(os.path.relpath(os.path.join(root, name), target)
                   for root, dirs, files in os.walk(target) for name in dirs + files)
    problems = []
    if accepted:
        expected = sorted(name for member, _ in members if (name := os.path.normpath(member.name)) != ".")
        if run.returncode != 0:
            problems.append(f"refused (status {run.returncode})")
        if found != expected:
            problems.append(f"unpacked {found}, expected {expected}")
        if any(os.stat(os.path.join(target, name)).st_mode & 0o022 for name in found + ["."]):
            problems.append("a member or the folder is writable by others")
    else:
        if run.returncode == 0:
            problems.append("accepted")
        if found:
            problems.append(f"wrote {found}")
    if sorted(os.listdir(outside)) != ["secret"] or os.path.exists(os.path.join(work, "planted")):
        problems.append("wrote outside the folder")
    print(("FAIL" if problems else "ok") + f": {what}" + "".join(f"; {p}" for p in problems))
    if problems:
        print(run.stdout + run.stderr, end="")
        failures += 1
sys.exit(1 if failures else 0)
