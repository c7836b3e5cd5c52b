#!/bin/sh
# boot.sh SYSTEM MODE INPUT.tar RESULTS-DIR
# Boots the emulated i386 system of SYSTEM (build-system.sh) under
# qemu-system-i386 (TCG: no hardware virtualization needed) with
# cable.mode=MODE; INPUT.tar (may be empty: "") is its disk /dev/vdb. The
# system writes a tar of results to /dev/vdc, unpacked here
# (unpack-results.sh) into RESULTS-DIR, beside console.log, the serial
# console. RESULTS-DIR must not exist yet: made here, it holds nothing the
# system's files could meet. In mode "run" the root disk is left unchanged
# (its writes go to a temporary overlay).
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
system="$1" mode="$2" input="$3" results="$4"
mkdir -m 755 "$results"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
[ -n "$input" ] || { input="$scratch/empty.tar"; tar -cf "$input" -T /dev/null; }
truncate -s 512M "$scratch/results.img"
snapshot=on
[ "$mode" != provision ] || snapshot=off
# Without SMAP and SMEP: under TCG, Wine's return to user code (iret)
# faulted in the kernel with them ("supervisor read access in user mode").
status=0
timeout "${CABLE_I386_BOOT_TIMEOUT:-2400}" qemu-system-i386 -accel tcg,thread=multi -cpu max,smap=off,smep=off -smp 2 -m 2048 \
  -display none -monitor none -serial "file:$results/console.log" -no-reboot \
  -kernel "$system/vmlinuz" -initrd "$system/initrd.img" \
  -append "console=ttyS0 panic=-1 quiet cable.mode=$mode" \
  -drive "file=$system/root.img,format=raw,if=virtio,snapshot=$snapshot" \
  -drive "file=$input,format=raw,if=virtio,readonly=on" \
  -drive "file=$scratch/results.img,format=raw,if=virtio" || status=$?
if [ "$status" -ne 0 ]; then
  echo "boot: qemu-system-i386 ended with status $status (124: timed out)"
fi
sh "$here/unpack-results.sh" "$scratch/results.img" "$results" || echo "boot: no results came back"
exit $status
