#!/bin/sh
# unpack-results.sh ARCHIVE DIR
# Unpacks the tar of results that the emulated system wrote (boot.sh) into
# DIR, which must be a folder this run made itself. The archive is the
# guest's: root must not follow anything in it, so it is refused whole,
# before anything is written, when a member is not a plain file or a folder
# (a link planted there would make a later read of NAME.log print a host
# file); names leaving DIR are refused by tar itself. The members keep
# neither their owners nor their modes, and DIR keeps its own.
set -eu
umask 022
archive="$1" dir="$2"
listing="$(tar -tvf "$archive")" || { echo "unpack-results: not a readable tar"; exit 1; }
# One line a member (tar escapes control characters in names), the type
# first: "-" a plain file, "d" a folder.
odd="$(printf '%s\n' "$listing" | grep -v '^[-d]' || true)"
if [ -n "$odd" ]; then
  echo "unpack-results: refused: the archive holds links or special files:"
  printf '%s\n' "$odd"
  exit 1
fi
tar -xf "$archive" -C "$dir" --no-same-owner --no-same-permissions --no-overwrite-dir
