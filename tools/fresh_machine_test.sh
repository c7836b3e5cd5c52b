#!/bin/sh
# fresh_machine_test.sh [CPU-LIST]
# Runs the test command as a fresh machine would: in a minimal Debian 12
# (amd64) root made here with mmdebstrap, holding nothing of the project but
# a clone of this repository's committed HEAD, and nothing installed or
# cached for it. Inside, as root, `sh tools/test.sh` installs every package
# itself and builds the emulated i386 system from nothing; its output,
# with its table of step times, is printed and kept with its step logs in
# WORK/run-N (WORK is $CABLE_FRESH_DIR, or /var/tmp/cable-fresh). CPU-LIST
# (such as 6,7) holds the run to those cores with taskset; the test command
# counts them itself (nproc). On a network that intercepts TLS, name its CA
# certificate in CABLE_FRESH_CA_FILE: the root trusts it as a machine on
# that network must (the system's store, and Node's for npm).
# Does not: reuse anything of an earlier run (the root is made anew and
# removed at the end; CABLE_FRESH_KEEP=1 keeps it for a look inside), or
# leave a mount or a process of its root behind. Needs root (mmdebstrap,
# mounts, chroot). Exits with the test command's status.
set -eu
cd "$(dirname "$0")/.."
repo="$PWD"
cpus="${1:-}"
if [ "$(id -u)" -ne 0 ]; then
  echo "fresh_machine_test: needs root (mmdebstrap, mounts, chroot)" >&2
  exit 2
fi
work="${CABLE_FRESH_DIR:-/var/tmp/cable-fresh}"
mkdir -p "$work"
n=1
while [ -e "$work/run-$n" ]; do n=$((n + 1)); done
out="$work/run-$n"
root="$out/root"
mkdir -p "$root"
log() { echo "fresh_machine_test: $*"; }

# stop_root: ends every process whose root is this one (the run's own,
# such as a display server a failed step left), then its mounts, innermost
# first; the root itself goes only when nothing is mounted in it.
stop_root() {
  for link in /proc/[0-9]*/root; do
    [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
    pid="${link#/proc/}"
    kill -KILL "${pid%/root}" 2>/dev/null || true
  done
  grep -o " $root/[^ ]*" /proc/self/mountinfo | sort -r | while read -r point; do
    umount -l "$point" || true
  done
  if grep -q " $root/" /proc/self/mountinfo; then
    log "still mounted in $root: left in place"
  elif [ "${CABLE_FRESH_KEEP:-}" = 1 ]; then
    log "the root is kept: $root"
  else
    rm -rf "$root"
  fi
}
trap stop_root EXIT
trap 'exit 130' HUP INT TERM

commit="$(git rev-parse HEAD)"
log "run $n: commit $commit, cores ${cpus:-all ($(nproc))}, load average $(cut -d' ' -f1-3 /proc/loadavg)"
made=$(date +%s)
mmdebstrap --quiet --variant=apt bookworm "$root" http://deb.debian.org/debian
log "the minimal root took $(($(date +%s) - made)) s"
cp /etc/resolv.conf "$root/etc/resolv.conf"
node_ca=""
if [ -n "${CABLE_FRESH_CA_FILE:-}" ]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp "$CABLE_FRESH_CA_FILE" "$root/usr/local/share/ca-certificates/network.crt"
  node_ca=NODE_EXTRA_CA_CERTS=/usr/local/share/ca-certificates/network.crt
fi
git clone --quiet --no-checkout "$repo" "$root/src"
git -C "$root/src" checkout --quiet --detach "$commit"

mount -t proc proc "$root/proc"
mount -t sysfs sysfs "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 shm "$root/dev/shm"
mount -t tmpfs -o mode=755 run "$root/run"
# The binfmt handler that the i386 root's build registers is the kernel's,
# shared with the host: the root takes the host's lock for it.
touch /run/cable-impedance-binfmt.lock
touch "$root/run/cable-impedance-binfmt.lock"
mount --bind /run/cable-impedance-binfmt.lock "$root/run/cable-impedance-binfmt.lock"

set -- chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root TERM=dumb $node_ca sh -c 'cd /src && exec sh tools/test.sh'
[ -z "$cpus" ] || set -- taskset -c "$cpus" "$@"
status=0
# In the background, so that a signal runs the trap at once (a shell runs
# traps between commands).
"$@" 2>&1 | tee "$out/test.log" &
wait $! || true
# The pipeline's status is tee's: the command's own is its last line's.
tail -n 1 "$out/test.log" | grep -q '^=== all configurations built and tested$' || status=1
cp -r "$root/src/build/test-logs" "$out/test-logs" 2>/dev/null || true
log "run $n ended (status $status), load average $(cut -d' ' -f1-3 /proc/loadavg); output and step logs in $out"
exit "$status"
