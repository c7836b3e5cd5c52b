#!/bin/sh
# build-system.sh
# Prints the directory of an emulated 32-bit (i386) Debian 12 system with
# 32-bit Wine, building it first when the cache holds none for this package
# list and these scripts. The system, all from Debian's packages:
#   vmlinuz      Debian's linux-image-686 kernel, unpacked on the host
#   initrd.img   a small start-up image made here: a static busybox and the
#                modules the root disk needs (no initramfs built in the
#                emulated system, which takes half an hour there)
#   root.img     the root file system (ext4), with the de_DE locale and a
#                ready Wine prefix, made by one boot of the system itself
# The cache is /var/cache/cable-impedance/windows-i386/KEY (or
# $CABLE_I386_CACHE/KEY), KEY a hash of the package list and the scripts.
# Needs root (mmdebstrap, a binfmt handler); exits 77 without it.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
cache="${CABLE_I386_CACHE:-/var/cache/cable-impedance/windows-i386}"
key="$(cat "$here/packages" "$here/make-root.sh" "$here/build-system.sh" "$here/initramfs-init" \
  "$here/guest-init.sh" | sha256sum | cut -c1-16)"
system="$cache/$key"
# Only the system's directory goes to stdout (fd 3); everything else to stderr.
exec 3>&1 1>&2
log() { echo "build-system: $*"; }

if [ -f "$system/complete" ]; then
  echo "$system" >&3
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  log "building the i386 system needs root (mmdebstrap, binfmt_misc)"
  exit 77
fi
mkdir -p "$cache"
exec 9>"$cache/lock"
flock 9
if [ -f "$system/complete" ]; then
  echo "$system" >&3
  exit 0
fi
started=$(date +%s)

rm -rf "$system.partial"
mkdir -p "$system.partial/root"
work="$system.partial"

# The root file system alone, cached on its own: it takes the longest.
root_key="$(cat "$here/packages" "$here/make-root.sh" | sha256sum | cut -c1-16)"
root_tar="$cache/root-$root_key.tar"
if [ ! -f "$root_tar" ]; then
  log "mmdebstrap (about 7 minutes)"
  sh "$here/make-root.sh" "$here/packages" "$cache/root-$root_key.partial.tar"
  mv "$cache/root-$root_key.partial.tar" "$root_tar"
  log "mmdebstrap took $(($(date +%s) - started)) s"
fi
tar -xf "$root_tar" -C "$work/root"
install -m 755 "$here/guest-init.sh" "$work/root/usr/local/sbin/guest-init"

log "kernel and start-up image"
mkdir -p "$work/kernel"
for deb in "$work/root/opt/linux-image"/*.deb; do dpkg-deb -x "$deb" "$work/kernel"; done
rm -rf "$work/root/opt/linux-image"
version="$(ls "$work/kernel/lib/modules")"
cp "$work/kernel/boot/vmlinuz-$version" "$work/vmlinuz"
depmod -b "$work/kernel" "$version"
cp -a "$work/kernel/lib/modules" "$work/root/lib/"
initrd="$work/initrd"
mkdir -p "$initrd/bin" "$initrd/lib"
cp "$work/root/bin/busybox" "$initrd/bin/"
install -m 755 "$here/initramfs-init" "$initrd/init"
: >"$initrd/modules"
modprobe -d "$work/kernel" -S "$version" --show-depends -a virtio_pci virtio_blk crc32c_generic ext4 |
  sed -n 's/^insmod //p' | awk '!seen[$1]++ { print $1 }' | while read -r module; do
  name="$(basename "$module" .xz)"
  xz -dc "$module" >"$initrd/lib/$name" 2>/dev/null || cp "$module" "$initrd/lib/$name"
  echo "$name" >>"$initrd/modules"
done
(cd "$initrd" && find . | cpio -o -H newc --quiet | gzip -9) >"$work/initrd.img"
rm -rf "$initrd" "$work/kernel"

log "root disk"
size_mb=$(($(du -sm "$work/root" | cut -f1) + 1536))
mke2fs -q -t ext4 -d "$work/root" -L cable-i386 "$work/root.img" "${size_mb}M"
rm -rf "$work/root"

log "first boot: the de_DE locale and the Wine prefix (about 4 minutes)"
booted=$(date +%s)
sh "$here/boot.sh" "$work" provision "" "$work/provision"
log "the first boot took $(($(date +%s) - booted)) s"
status="$(cat "$work/provision/status" 2>/dev/null || echo none)"
if [ "$status" != 0 ]; then
  log "the first boot failed (status $status); its console is $work/provision/console.log"
  exit 1
fi
touch "$work/complete"
rm -rf "$system"
mv "$work" "$system"
log "built $system in $(($(date +%s) - started)) s"
echo "$system" >&3
