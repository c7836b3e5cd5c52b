#!/bin/sh
# Installs every Debian 12 package the project needs to build, test and run.
# Idempotent: packages already present are left alone, and apt is only asked
# when something is missing.
set -eu

PACKAGES="
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev llvm
  libmpfr-dev libgmp-dev
  g++-12-multilib linux-libc-dev:i386 qemu-user
  g++-aarch64-linux-gnu
  qt6-base-dev qt6-base-dev-tools libgl-dev libx11-dev
  fonts-wine fontconfig
  xvfb x11-utils x11-apps xdotool imagemagick
  at-spi2-core python3-pyatspi dbus-daemon
  g++-mingw-w64-i686 g++-mingw-w64-x86-64 binutils-mingw-w64
  wine64
  dpkg-dev file time locales
  lintian help2man man-db
  mmdebstrap arch-test qemu-user-static qemu-system-x86 kmod e2fsprogs cpio xz-utils
"

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

# The -m32 build takes its kernel headers from the i386 packages: the
# gcc-multilib package that would provide them instead conflicts with every
# cross compiler.
dpkg --print-foreign-architectures | grep -qx i386 || $SUDO dpkg --add-architecture i386

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "install-deps: installing:$missing"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
else
  echo "install-deps: all packages present"
fi
