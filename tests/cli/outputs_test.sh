#!/usr/bin/env bash
# Outputs that are no regular file, and what reaches a terminal:
#   - a device, a FIFO and /dev/stdout are written in place, never replaced
#     (devices only in a private mount namespace with a /dev of its own, so
#     that the machine's own /dev/null and /dev/full are never at stake);
#   - a link another user planted in a sticky, world-writable directory is
#     not followed;
#   - a mark file read through a pipe is read to its end; -q works with
#     standard output closed; control bytes reach a terminal escaped; the
#     read-back reads the file this run wrote, whatever the name holds then.
# Needs root (mount namespaces, chown); exits 77 (skipped) without it.
#
#   tests/cli/outputs_test.sh BUILD_DIR FIXTURES_DIR
set -euo pipefail
build=$1
fixtures=$2
if ((EUID != 0)) || ! command -v unshare >/dev/null || ! unshare -m true 2>/dev/null; then
  echo "outputs test: needs root and mount namespaces; skipped"
  exit 77
fi
dir=$(mktemp -d)
trap 'if [[ $BASHPID == "$$" ]]; then rm -rf "$dir"; fi' EXIT
cd "$dir"
cp "$fixtures/convert/three.qrl" m.qrl
cp "$fixtures/convert/three.ini" m.ini
failures=0
check() {  # what, then a command that must succeed
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}

# Devices, inside a private mount namespace with a tmpfs /dev.
devices() {
  unshare -m --propagation private bash -euo pipefail -c '
    build=$1
    mount -t tmpfs none /dev
    mknod -m 666 /dev/null c 1 3
    mknod -m 666 /dev/full c 1 7
    null=/dev/null full=/dev/full  # the namespace'"'"'s own nodes
    "$build/qrlfs-dump" --format json -o "$null" m.qrl
    [[ -c /dev/null ]]
    if "$build/qrlfs" -q m.ini -o "$full" 2>err; then exit 1; fi
    [[ -c /dev/full ]]
    grep -q "No space left on device" err' _ "$build"
}
check "devices are written in place; /dev/full fails with ENOSPC" devices

fifo() {
  mkfifo p
  cat p >from_fifo &
  "$build/qrlfs-dump" --format csv -o p m.qrl
  wait
  [[ -p p ]] && "$build/qrlfs-dump" --format csv -o - m.qrl | cmp -s - from_fifo
}
check "a FIFO is written, not replaced" fifo

append() {
  echo "earlier line" >all.json
  "$build/qrlfs-dump" --format json -o /dev/stdout m.qrl >>all.json
  [[ $(head -n 1 all.json) == "earlier line" ]] && grep -q '"marks"' all.json
}
check "-o /dev/stdout appends where standard output points" append

shared_link() {
  mkdir -m 1777 shared
  echo precious >precious
  ln -s "$dir/precious" shared/map.qrl
  chown -h 4242:4242 shared/map.qrl  # as if another user had planted it
  if "$build/qrlfs" -q m.ini -o shared/map.qrl 2>err; then return 1; fi
  grep -q "another user's link in a shared directory" err && [[ $(cat precious) == precious ]] &&
    [[ -L shared/map.qrl ]] && [[ -z $(ls -A shared | grep -v '^map.qrl$') ]]
}
check "a link another user planted in a sticky directory is not followed" shared_link

own_link() {
  mkdir -m 1777 shared2
  ln -s "$dir/mine.qrl" shared2/map.qrl
  "$build/qrlfs" -q m.ini -o shared2/map.qrl && cmp -s mine.qrl m.qrl
}
check "our own link in a sticky directory is followed" own_link

pipe_in() {
  cat m.qrl | "$build/qrlfs-dump" -o - /dev/stdin >listed &&
    "$build/qrlfs-dump" -o - m.qrl | cmp -s - listed
}
check "a mark file through a pipe is read to its end" pipe_in

closed_stdout() {
  "$build/qrlfs" -q m.ini >&- && cmp -s m.ini.qrl m.qrl
}
check "-q with standard output closed" closed_stdout

terminal() {
  printf '[MapInfo]\r\nMAP_NAME=Evil\033]52;c;aGk=\007 map\r\nB=1\r\nGeoMark=1\r\n[GeoMark0]\r\nX=1\r\nY=2\r\nName=N\033[2J\r\nInfo=i\r\nTel=t\r\n' >evil.ini
  script -qec "$build/qrlfs evil.ini" /dev/null >tty_out
  "$build/qrlfs" evil.ini >pipe_out
  grep -q 'Map Name=Evil\\x1b\]52;c;aGk=\\x07 map' tty_out && ! grep -q $'\033' tty_out &&
    grep -q $'Name=N\033\\[2J' pipe_out
}
check "control bytes reach a terminal escaped, a pipe exactly" terminal

own_read_back() {  # another run replaces the file between this run's rename and its read-back
  cp "$fixtures/convert/harbour.qrl" other.qrl
  QRLFS_FAULT=fsync_dir:1:SIGSTOP "$build/tests/qrlfs-faults" m.ini -o race.qrl >race_out &
  local pid=$!
  for _ in $(seq 200); do [[ $(cut -d' ' -f3 /proc/$pid/stat) == T ]] && break; sleep 0.01; done
  mv other.qrl race.qrl
  kill -CONT "$pid"
  wait "$pid" && grep -q '^Name=Pier$' race_out
}
check "the read-back reads the file this run wrote" own_read_back

echo "outputs: $failures failed"
((failures == 0))
