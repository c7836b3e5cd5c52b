#!/bin/sh
# release.sh: builds the release set of this tree into dist/:
#   win32/Project1.exe, win32/cable-impedance.exe   32-bit Windows (the shipped build)
#   win64/Project1.exe, win64/cable-impedance.exe   x86-64 Windows
#   cable-impedance_VERSION_amd64.deb               the Debian 12 package
#   web/Project1.html                               the web page, when the tree has a "web" preset
#   SHA256SUMS                                      the checksums of all of them
# Every file is reproducible: the time is the commit's (SOURCE_DATE_EPOCH,
# unless set already), no path of the source or build folder goes into a
# program, and the package's members are sorted with the commit's time.
# Builds in build/release/ from scratch; needs the "run" and "release"
# groups of tools/install-deps.sh (which it installs when RELEASE_INSTALL=1).
set -eu
cd "$(dirname "$0")/.."
source="$(pwd)"
dist="$source/dist"
build="$source/build/release"

[ "${RELEASE_INSTALL:-0}" != 1 ] || sh tools/install-deps.sh run release

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$source" log -1 --format=%ct)"
fi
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

# The web page is built by a "web" preset when the tree has one; the set is
# complete without it.
if cmake --list-presets=configure | grep -q '^ *"web"\( \|$\)'; then
  log "web: Project1.html"
  configure web "$build/web"
  cmake --build "$build/web" --target Project1
  mkdir -p "$dist/web"
  cp "$build/web/Project1.html" "$dist/web/"
fi

(
  cd "$dist"
  find . -type f ! -name SHA256SUMS | sed 's|^\./||' | LC_ALL=C sort | xargs sha256sum >SHA256SUMS
)
log "dist/SHA256SUMS:"
cat "$dist/SHA256SUMS"
