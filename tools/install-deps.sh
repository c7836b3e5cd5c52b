#!/bin/sh
# install-deps.sh [GROUP...]
# Installs the Debian 12 packages of the named groups (all groups when none
# is named) from the one list below:
#   run       building and running the calculator and the command-line tool
#   release   what tools/release.sh adds: git for the commit's time, the
#             Windows cross compilers, what makes the Debian package, and
#             emscripten for the web page
#   emulated  what makes and boots the emulated i386 system of the 32-bit
#             Windows tests (the test command installs it first, so that the
#             system's build starts while the rest is installed)
#   test      what the other tests and the benchmarks add (the test command
#             installs every group), in two parts that can be named alone:
#     test-build  what configuring and building them needs: the libraries
#                 and compilers their configuration looks for
#     test-tools  what they run: emulators, displays, window managers,
#                 Wine, browsers, lintian (the test command installs these
#                 while the first builds run)
# Idempotent: packages already present are left alone, and apt is only asked
# when something is missing.
# With CABLE_INSTALL_UNSAFE_IO=1 (the test command's), dpkg writes files
# without syncing each one, which waits on the disk, at the cost of files
# cut short if the machine crashes during the install.
set -eu

LIST="
run     build-essential cmake ninja-build pkg-config
run     qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
run     fonts-wine fontconfig

release git dpkg-dev file
release g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
release emscripten

emulated mmdebstrap arch-test qemu-user-static qemu-system-x86 kmod e2fsprogs cpio xz-utils mount

test-build libgtest-dev libgmock-dev libbenchmark-dev libmpfr-dev libgmp-dev
test-build clang libclang-rt-14-dev llvm
test-build g++-12-multilib linux-libc-dev:i386
test-build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-riscv64-linux-gnu
test-build g++-powerpc64le-linux-gnu g++-s390x-linux-gnu
test-build python3 dbus-daemon
test-tools qemu-user
test-tools xvfb x11-utils x11-apps xdotool imagemagick
test-tools icewm openbox
test-tools weston qt6-wayland
test-tools at-spi2-core python3-pyatspi
test-tools wine64
test-tools time locales
test-tools lintian man-db
test-tools nodejs npm chromium firefox-esr webkit2gtk-driver
test-tools heaptrack
"
GROUPS_KNOWN="run release emulated test test-build test-tools"

groups="${*:-run release emulated test}"
for group in $groups; do
  case " $GROUPS_KNOWN " in
    *" $group "*) ;;
    *) echo "install-deps: unknown group '$group' (groups: $GROUPS_KNOWN)" >&2; exit 2 ;;
  esac
done

# packages GROUP: the packages of one group, one a line; a group holds its
# parts too ("test" is test-build and test-tools).
packages() {
  printf '%s\n' "$LIST" | awk -v group="$1" '$1 == group || index($1, group "-") == 1 { for (i = 2; i <= NF; i++) print $i }'
}

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

wanted="$(for group in $groups; do packages "$group"; done | awk '!seen[$0]++' | tr '\n' ' ')"

# The -m32 build takes its kernel headers from the i386 packages: the
# gcc-multilib package that would provide them instead conflicts with every
# cross compiler.
case "$wanted" in
  *:i386*)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      echo "install-deps: adding the foreign architecture i386 to dpkg for linux-libc-dev:i386; it stays (dpkg --remove-architecture i386 once no i386 package is left takes it away)"
      $SUDO dpkg --add-architecture i386
    fi
    ;;
esac

# A package counts as present when it is installed, or when an installed
# package provides it (such as a nodejs that carries its own npm).
provided="$(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null |
  awk '$1 == "ii" { $1 = ""; gsub(/\([^)]*\)/, ""); gsub(/[,|]/, " "); print }' | tr ' ' '\n' | sort -u)"
missing=""
for p in $wanted; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" &&
    ! printf '%s\n' "$provided" | grep -qx "$p"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "install-deps: installing ($groups):$missing"
  $SUDO apt-get update -q
  unsafe_io=""
  [ "${CABLE_INSTALL_UNSAFE_IO:-}" != 1 ] || unsafe_io="-o DPkg::Options::=--force-unsafe-io"
  # shellcheck disable=SC2086 # one word a package or an option
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=900 $unsafe_io \
    --no-install-recommends $missing
else
  echo "install-deps: all packages present ($groups)"
fi
