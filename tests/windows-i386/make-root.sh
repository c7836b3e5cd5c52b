#!/bin/sh
# make-root.sh PACKAGE-LIST ROOT.tar
# Makes the i386 Debian 12 root file system, as a tar, with mmdebstrap from
# Debian's packages, and puts the linux-image-686 kernel's packages in its
# /opt/linux-image: they are only downloaded, since installing the kernel
# would build an initramfs under emulation (half an hour). The maintainer
# scripts run under qemu-i386-static through a binfmt handler. The host is
# left as it was found: a handler (and the binfmt_misc mount) that this
# script added is removed again when it ends, whatever the outcome, and a
# handler of this name left by a run that was killed (SIGKILL runs no trap)
# is removed before anything else. The handler's name is the machine's, so
# one run at a time holds it, under a lock in /run (only root makes files
# there), whichever cache the run builds.
set -eu
list="$1" target="$2"
packages="$(grep -v '^#' "$list" | tr '\n' ',' | sed 's/,*$//')"

exec 8>>/run/cable-impedance-binfmt.lock
flock 8
binfmt=/proc/sys/fs/binfmt_misc
handler=cable-qemu-i386
mounted="" registered="" mmdebstrap_pid=""
restore_host() {
  if [ -n "$mmdebstrap_pid" ]; then
    kill "$mmdebstrap_pid" 2>/dev/null || true
    wait "$mmdebstrap_pid" || true
  fi
  if [ -n "$registered" ] && [ -e "$binfmt/$handler" ]; then
    echo "make-root: removing the binfmt handler $handler"
    echo -1 >"$binfmt/$handler"
  fi
  [ -z "$mounted" ] || umount "$binfmt"
}
trap restore_host EXIT
trap 'exit 1' HUP INT TERM

if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
  mounted=1
fi
if [ -e "$binfmt/$handler" ]; then
  echo "make-root: removing the binfmt handler $handler an earlier run left"
  echo -1 >"$binfmt/$handler"
fi
# Debian's qemu-user-static registers no handler for i386 programs on an
# x86-64 host, whose kernel may run none itself.
if ! grep -qs '^interpreter .*/qemu-i386' "$binfmt"/*; then
  echo "make-root: registering /usr/bin/qemu-i386-static for i386 programs"
  registered=1
  printf '%s' ':'"$handler"':M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
    >"$binfmt/register"
fi

# dpkg syncs no file singly: the root is kept only once whole, as a tar, so
# a sync per file buys nothing but waits on the disk.
# In the background, so that a signal runs the trap at once (a shell runs
# traps between commands), which stops it before the handler goes. It gets
# no copy of the lock's descriptor: it has apt hand a descriptor number to
# a /bin/sh, and dash takes only numbers up to 9.
mmdebstrap --mode=root --arch=i386 --variant=apt --include="$packages" --dpkgopt=force-unsafe-io \
  --customize-hook='mkdir "$1/opt/linux-image" && cd "$1/opt/linux-image" && kernel="$(APT_CONFIG="$MMDEBSTRAP_APT_CONFIG" apt-cache depends linux-image-686 |
      sed -n "s/^ *Depends: \(linux-image-[0-9][^ ]*\).*/\1/p")" &&
    APT_CONFIG="$MMDEBSTRAP_APT_CONFIG" apt-get download linux-image-686 "$kernel"' \
  --customize-hook='rm -rf "$1/var/cache/apt/archives"/*.deb "$1/var/lib/apt/lists"/*_Packages "$1/etc/dpkg/dpkg.cfg.d/99mmdebstrap"' \
  bookworm "$target" http://deb.debian.org/debian 8>&- &
mmdebstrap_pid=$!
wait "$mmdebstrap_pid"
mmdebstrap_pid=""
