#!/bin/sh
# release.sh: builds the release set of this tree into dist/:
#   win32/Project1.exe, win32/cable-impedance.exe   32-bit Windows (the shipped build)
#   win64/Project1.exe, win64/cable-impedance.exe   x86-64 Windows
#   cable-impedance_VERSION_amd64.deb               the Debian 12 package
#   web/Project1.html                               the web page
#   web/cable-list.html                             the cable list page
#   SHA256SUMS                                      the checksums of all of them
# Every file is reproducible: the time is the commit's (SOURCE_DATE_EPOCH,
# unless set already; a tree without its git history must be given it), no
# path of the source or build folder goes into a program, and the package's
# members are sorted with the commit's time. Installs what is missing of the
# "run" and "release" groups of tools/install-deps.sh, then builds in
# build/release/ from scratch.
set -eu
cd "$(dirname "$0")/.."
source="$(pwd)"
dist="$source/dist"
build="$source/build/release"

# Only the tree's own history dates the set: git would find the history of
# a folder around an unpacked tarball as well.
if [ -z "${SOURCE_DATE_EPOCH:-}" ] && [ ! -e "$source/.git" ]; then
  echo "release: $source has no git history to date the set; give the commit's time: SOURCE_DATE_EPOCH=SECONDS sh tools/release.sh (SECONDS from git log -1 --format=%ct)" >&2
  exit 2
fi
case "${SOURCE_DATE_EPOCH:-0}" in
  *[!0-9]*)
    echo "release: SOURCE_DATE_EPOCH is '$SOURCE_DATE_EPOCH'; it takes the commit's time in seconds since 1970" >&2
    exit 2
    ;;
esac

sh tools/install-deps.sh run release

[ -n "${SOURCE_DATE_EPOCH:-}" ] || SOURCE_DATE_EPOCH="$(git -C "$source" log -1 --format=%ct)"
export SOURCE_DATE_EPOCH
# The build's environment, fixed: time zone, messages and sort order, and
# the permissions of the files made.
export TZ=UTC LC_ALL=C.UTF-8
umask 022

log() { echo "release: $*"; }

rm -rf "$build" "$dist/win32" "$dist/win64" "$dist/web" "$dist/SHA256SUMS"
rm -f "$dist"/*.deb
mkdir -p "$build" "$dist"

# configure PRESET DIR [CMAKE ARGS]: a preset's configuration in DIR, without
# tests, with the folders mapped out of the programs.
configure() {
  preset="$1" dir="$2"
  shift 2
  cmake --preset "$preset" -B "$dir" -DCABLE_BUILD_TESTS=OFF -DCABLE_BUILD_BENCHMARKS=OFF \
    -DCABLE_REPRODUCIBLE=ON "$@" >"$dir.configure.log" || {
    cat "$dir.configure.log"
    exit 1
  }
}

for preset in win32 win64; do
  log "$preset: Project1.exe, cable-impedance.exe"
  configure "$preset" "$build/$preset" -DCABLE_WINDOWS_CHECKS=OFF
  cmake --build "$build/$preset" --target Project1 cable-impedance
  mkdir -p "$dist/$preset"
  cp "$build/$preset/Project1.exe" "$build/$preset/cli/cable-impedance.exe" "$dist/$preset/"
done

log "linux: the Debian package"
# cpack installs the programs and their documents only (not every target).
configure default "$build/linux" -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON
cmake --build "$build/linux" --target Project1 cable-impedance package-documents
cpack -G DEB -B "$build/deb" --config "$build/linux/CPackConfig.cmake" >"$build/deb.log" || {
  cat "$build/deb.log"
  exit 1
}
if ! dpkg-deb -c "$build/deb"/cable-impedance_*.deb | grep -q ' \./usr/share/man/man1/cable-impedance\.1\.gz$'; then
  log "the package has no manual page"
  exit 1
fi
cp "$build/deb"/cable-impedance_*.deb "$dist/"

log "web: Project1.html, cable-list.html"
configure web "$build/web"
cmake --build "$build/web" --target Project1_page cable-list_page
mkdir -p "$dist/web"
cp "$build/web/Project1.html" "$build/web/cable-list.html" "$dist/web/"

(
  cd "$dist"
  find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS
)
log "dist/SHA256SUMS:"
cat "$dist/SHA256SUMS"
