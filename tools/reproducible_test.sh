#!/bin/sh
# reproducible_test.sh SOURCE_DIR
# Builds the release set (tools/release.sh) twice, from two copies of the
# tree in SOURCE_DIR in folders of different names and lengths, side by
# side, and compares the two sets byte for byte, every file of dist/.
# Checks too that the set is complete, that SHA256SUMS lists exactly its
# files, and that the times inside it are the commit's: the Windows
# programs' PE time stamps, the Debian package's members and their files.
set -u
source="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/cable-release.XXXXXX")"
trap 'rm -rf "$work"' EXIT
SOURCE_DATE_EPOCH="$(git -C "$source" log -1 --format=%ct)" || exit 1
export SOURCE_DATE_EPOCH TZ=UTC

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The tree's files as they stand (with changes not yet committed), without
# its build and release folders. The two builds run side by side, the
# second started a second after the first, so that a time taken from the
# clock rather than the commit shows as a difference.
builds=""
for copy in a second-copy; do
  mkdir -p "$work/$copy"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard |
    tar --null --ignore-failed-read -T - -cf -) | tar -x -C "$work/$copy" || exit 1
  (
    started=$(date +%s)
    if ! sh "$work/$copy/tools/release.sh" >"$work/$copy.log" 2>&1; then
      tail -40 "$work/$copy.log"
      echo "FAIL: tools/release.sh in $work/$copy"
      exit 1
    fi
    echo "built the set in $work/$copy in $(($(date +%s) - started)) s"
  ) &
  builds="$builds $!"
  sleep 1
done
# Both are waited for, so that a failed one does not leave the other
# writing into the folder the exit trap removes.
built=0
for build in $builds; do
  wait "$build" || built=1
done
[ "$built" -eq 0 ] || exit 1
first="$work/a/dist" second="$work/second-copy/dist"

for file in win32/Project1.exe win32/cable-impedance.exe win64/Project1.exe win64/cable-impedance.exe \
  web/Project1.html web/cable-list.html SHA256SUMS; do
  [ -f "$first/$file" ] || fail "the set has no $file"
done
deb="$(cd "$first" && ls cable-impedance_*_amd64.deb 2>/dev/null)"
[ -n "$deb" ] || fail "the set has no Debian package"
(cd "$first" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not match the files"
listed="$(sed 's/^[0-9a-f]*  //' "$first/SHA256SUMS" | LC_ALL=C sort)"
present="$(cd "$first" && find . ! -type d ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort)"
[ "$listed" = "$present" ] || fail "SHA256SUMS lists $(echo $listed), the set holds $(echo $present)"

if ! diff -r "$first" "$second"; then
  fail "the two builds differ"
  if [ -n "$deb" ] && [ -f "$second/$deb" ]; then
    dpkg-deb -c "$first/$deb" >"$work/first.files"
    dpkg-deb -c "$second/$deb" >"$work/second.files"
    diff "$work/first.files" "$work/second.files"
  fi
fi

commit_time="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%a %b %e %H:%M:%S %Y')"
for exe in "$first"/win32/*.exe "$first"/win64/*.exe; do
  stamp="$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')"
  [ "$stamp" = "$commit_time" ] || fail "${exe#"$first"/}: PE time stamp '$stamp', the commit's is '$commit_time'"
done
if [ -n "$deb" ]; then
  commit_minute="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%b %e %H:%M %Y')"
  ar tv "$first/$deb" | grep -v "$commit_minute" | sed 's/^/member time is not the commit'"'"'s: /' | grep . && fail "the package's members"
  commit_day_time="$(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T')"
  dpkg-deb --fsys-tarfile "$first/$deb" | tar -tv --full-time | grep -v " $commit_day_time " |
    sed 's/^/file time is not the commit'"'"'s: /' | grep . && fail "the package's files"
fi

if [ "$failures" -ne 0 ]; then
  echo "reproducible release: $failures check(s) failed"
  exit 1
fi
echo "reproducible release: both builds gave the same $(wc -l <"$first/SHA256SUMS") files"
cat "$first/SHA256SUMS"
