#!/usr/bin/env bash
# Outputs that are no regular file, and what reaches a terminal:
#   - a device, a FIFO and /dev/stdout are written in place, never replaced
#     (devices only in a private mount namespace with a /dev of its own, so
#     that the machine's own /dev/null and /dev/full are never at stake);
#   - a link another user planted in a sticky, world-writable directory is
#     not followed;
#   - every spelling of standard output carries the output alone, -q or not;
#     a link loop or a chain of over 40 links is refused and kept;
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

# Every spelling of standard output, with and without -q, into a file, a pipe
# and a closed descriptor: the mark file alone reaches it, and the read-back
# reads it; inside a private mount namespace, as a user's shell would hold it.
stdout_spellings() {
  unshare -m --propagation private bash -euo pipefail -c '
    build=$1
    "$build/qrlfs" -q m.ini -o expected.qrl
    for output in - /dev/stdout /dev/fd/1 /proc/self/fd/1; do
      for quiet in -q ""; do
        "$build/qrlfs" $quiet m.ini -o "$output" >into_file 2>err
        cmp -s into_file expected.qrl || { echo "into a file: $output $quiet" >&2; exit 1; }
        "$build/qrlfs" $quiet m.ini -o "$output" 2>err | cmp -s - expected.qrl ||
          { echo "into a pipe: $output $quiet" >&2; exit 1; }
        if "$build/qrlfs" $quiet m.ini -o "$output" >&- 2>err; then exit 1; fi
        grep -q "Bad file descriptor" err || { echo "closed: $output $quiet" >&2; exit 1; }
      done
    done
    { printf "before"; "$build/qrlfs" m.ini -o -; } >after_text  # read back from where it starts
    cmp -s <(tail -c +7 after_text) expected.qrl
    "$build/qrlfs" m.ini -o same.qrl >same.qrl  # the same file as standard output
    cmp -s same.qrl expected.qrl
    "$build/qrlfs-dump" --format log -o /dev/stdout m.qrl >listed
    ! grep -q "Read Size" listed && grep -q "^Name=Pier" listed' _ "$build"
}
check "standard output in every spelling carries the output alone" stdout_spellings

link_loops() {
  ln -s loop_b loop_a
  ln -s loop_a loop_b
  local i
  ln -s chain_end chain_40
  for i in $(seq 39 -1 0); do ln -s chain_$((i + 1)) chain_$i; done
  for output in loop_a chain_0; do
    if "$build/qrlfs" -q m.ini -o $output 2>err; then return 1; fi
    grep -q "Too many levels of symbolic links" err && [[ -L $output ]] || return 1
  done
  if "$build/qrlfs-dump" --format csv -o loop_a m.qrl 2>err; then return 1; fi
  if "$build/qrlfs-import" -o loop_b <("$build/qrlfs-dump" --format csv m.qrl) 2>err; then return 1; fi
  [[ -L loop_a && -L loop_b ]] && "$build/qrlfs" -q m.ini -o chain_1 && cmp -s chain_end m.qrl
}
check "a link loop or a chain over 40 links is refused, the link kept" link_loops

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
