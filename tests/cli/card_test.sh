#!/usr/bin/env bash
# Every command writes onto a card exactly as onto the local disk: FAT16,
# FAT32 and exFAT images mounted through FUSE get the bytes a local
# directory gets, an older file is replaced, and nothing else is left, also
# after the card is unmounted and mounted again. Needs root (to mount);
# exits 77 (skipped) without it.
#
#   tests/cli/card_test.sh BUILD_DIR EXAMPLE_INI
#   CARD_KILLS=N [CARD_SIGNAL=KILL] [CARD_KINDS="fat16 fat32 exfat"] \
#     tests/cli/card_test.sh ...    also interrupt N conversions onto each
#                                   card at random points: fails on a torn
#                                   file, or on a hidden file left after one
#                                   normal run
set -euo pipefail
build=$1
example=$2
if ((EUID != 0)) || [[ ! -e /dev/fuse ]]; then
  echo "card test: needs root and /dev/fuse; skipped"
  exit 77
fi
for tool in fusefat mount.exfat-fuse mkfs.vfat mkfs.exfat losetup fusermount mountpoint; do
  command -v "$tool" >/dev/null || { echo "card test: $tool is missing" >&2; exit 1; }
done
work=$(mktemp -d)
loop=
cleanup() {
  mountpoint -q "$work/card" 2>/dev/null && fusermount -u "$work/card"
  [[ -n $loop ]] && losetup -d "$loop"
  rm -rf "$work"
}
trap 'if [[ $BASHPID == "$$" ]]; then cleanup; fi' EXIT

fail() { echo "card test ($kind): $*" >&2; exit 1; }

# Mounts a fresh or existing image of $kind at $work/card and waits until it is in place.
mount_card() {
  case $kind in
    fat16|fat32) fusefat -o rw+ "$work/$kind.img" "$work/card" 2>/dev/null ;;
    exfat)
      loop=$(losetup -f --show "$work/$kind.img")
      mount.exfat-fuse "$loop" "$work/card" 2>/dev/null ;;
  esac
  for _ in $(seq 100); do mountpoint -q "$work/card" && return 0; sleep 0.05; done
  fail "the card did not mount"
}

unmount_card() {
  fusermount -u "$work/card"
  if [[ -n $loop ]]; then losetup -d "$loop"; loop=; fi
}

# The same commands in a directory: the card, or a local one to compare with.
write_all() {
  local dir=$1
  cp "$example" "$dir/harbour.ini"
  "$build/qrlfs" -q "$dir/harbour.ini"                       # beside the description
  "$build/qrlfs" -q "$dir/harbour.ini"                       # replacing the older file
  "$build/qrlfs" -q "$example" -o "$dir/named.qrl"           # -o onto the card
  (cd "$dir" && "$build/qrlfs-dump" harbour.ini.qrl >/dev/null)  # output.log there
  "$build/qrlfs-dump" --format csv -o "$dir/marks.csv" "$dir/harbour.ini.qrl"
  "$build/qrlfs-dump" --format html -o "$dir/page.html" "$dir/harbour.ini.qrl"
  "$build/qrlfs-dump" --format html -o "$dir/page.html" "$dir/named.qrl"  # the page replaced
  "$build/qrlfs-import" -o "$dir/back.ini" "$dir/marks.csv"
  "$build/qrlfs-import" -o "$dir/back.ini" "$dir/marks.csv"  # replacing again
  "$build/qrlfs" -q --each --output-dir "$dir" "$work/maps/"*.ini 2>/dev/null  # a folder's maps
}

same_files() {  # the card holds exactly the local directory's files, byte for byte
  local names
  names=$(cd "$work/card" && ls -A | sort | tr '\n' ' ')
  [[ $names == "$expected_names" ]] || fail "the card holds: $names; expected: $expected_names"
  for name in $expected_names; do
    cmp -s "$work/local/$name" "$work/card/$name" || fail "$name differs from the local disk's"
  done
}

mkdir -p "$work/local" "$work/card" "$work/maps"
for name in north south west; do cp "$example" "$work/maps/$name.ini"; done
write_all "$work/local"
expected_names=$(cd "$work/local" && ls -A | sort | tr '\n' ' ')

for kind in ${CARD_KINDS:-fat16 fat32 exfat}; do
  dd if=/dev/zero of="$work/$kind.img" bs=1M count=64 status=none
  case $kind in
    fat16) mkfs.vfat -F 16 "$work/$kind.img" >/dev/null ;;
    fat32) mkfs.vfat -F 32 "$work/$kind.img" >/dev/null ;;
    exfat) mkfs.exfat "$work/$kind.img" >/dev/null ;;
  esac
  mount_card
  write_all "$work/card"
  same_files
  # A name the card's file system refuses is said to be refused, and leaves nothing behind.
  if ! err=$("$build/qrlfs" -q "$example" -o "$work/card/Museum März.qrl" 2>&1); then
    [[ $err == *"cannot create the mark file as \"Museum März.qrl\": the file system there may refuse the name"* ]] ||
      fail "a refused name is not said so: $err"
    same_files
  else
    rm "$work/card/Museum März.qrl"
  fi
  # The card folds case: another spelling of the description is the description itself.
  cp "$example" "$work/card/CASE.INI"
  if err=$("$build/qrlfs" -q "$work/card/CASE.INI" -o "$work/card/case.ini" 2>&1); then
    fail "a description named again in other case was written over"
  fi
  [[ $err == "qrlfs: error: the output $work/card/case.ini is the description itself" ]] ||
    fail "another spelling of the description is not refused as it: $err"
  cmp -s "$example" "$work/card/CASE.INI" || fail "the description changed"
  rm "$work/card/CASE.INI"
  unmount_card
  mount_card
  same_files

  # Interruption: a killed conversion leaves the old file or the new one, never
  # a torn one; what hidden files the kills leave, the next run sweeps.
  if [[ -n ${CARD_KILLS:-} ]]; then
    cp "$example" "$work/card/k.ini"
    # The old file is made anew, never truncated in place: fusefat spins for
    # ever on a rename over a file that a shell's '>' truncated.
    reset_old() { rm -f "$work/card/k.qrl"; printf 'old' > "$work/card/k.qrl"; }
    reset_old
    old=0 new=0 torn=0 left=0 finished=0
    for run in $(seq "$CARD_KILLS"); do
      "$build/qrlfs" -q "$work/card/k.ini" -o "$work/card/k.qrl" &
      pid=$!
      sleep "0.0$((RANDOM % 10))$((RANDOM % 10))"
      kill -"${CARD_SIGNAL:-KILL}" "$pid" 2>/dev/null || true
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
      kill -0 "$pid" 2>/dev/null && fail "the file system's daemon stopped answering after run $run"
      wait "$pid" 2>/dev/null || true
      # Killed between the steps of a replacement on a card: the next run finishes it.
      before=$( (md5sum < "$work/card/k.qrl") 2>/dev/null || true)
      "$build/qrlfs" --recover "$work/card" 2>"$work/recover.log" ||
        fail "--recover failed after run $run: $(cat "$work/recover.log")"
      [[ $before == "$(md5sum < "$work/card/k.qrl")" ]] || ((++finished))
      if [[ $(head -c 3 "$work/card/k.qrl" 2>/dev/null) == old ]]; then ((++old))
      elif cmp -s "$work/card/k.qrl" "$work/local/harbour.ini.qrl"; then ((++new)); reset_old
      else ((++torn)); reset_old; fi
      hidden=$(find "$work/card" -maxdepth 1 -name '.qrlfs-*' | wc -l)
      ((hidden <= 1)) || fail "$hidden hidden files after run $run: the runs before did not sweep"
      left=$((left + hidden))
    done
    "$build/qrlfs" -q "$work/card/k.ini" -o "$work/card/k.qrl"  # one normal run sweeps
    unmount_card
    mount_card
    remaining=$(find "$work/card" -maxdepth 1 -name '.qrlfs-*' | wc -l)
    echo "card test ($kind): $CARD_KILLS runs, SIG${CARD_SIGNAL:-KILL}: $old old, $new new, $torn torn, $left left a hidden file, $finished had their replacement finished by --recover, $remaining after one normal run"
    ((torn == 0)) || fail "$torn killed runs left a torn mark file"
    ((remaining == 0)) || fail "$remaining hidden files after a normal run"
    cmp -s "$work/card/k.qrl" "$work/local/harbour.ini.qrl" || fail "the normal run's mark file differs"
    rm -f "$work/card/k.ini" "$work/card/k.qrl"
  fi
  # The card pulled: the file system's driver dies at a random moment of a
  # replacement. The card checks clean, and after the next run's recovery the
  # mark file is the old one or the new one, and no hidden file is left.
  # Whether the last pull broke the card's FAT itself; then the card is made anew, with the old
  # mark file, and mounted.
  # Fails when the file system's own check finds the mark file's name on
  # freed or shared clusters: a torn file.
  no_torn_mark_file() {
    case $kind in
      fat16|fat32) checked=$(fsck.vfat -n "$work/$kind.img" 2>&1 || true) ;;
      exfat) checked=$(fsck.exfat -n "$work/$kind.img" 2>&1 || true) ;;
    esac
    if grep -Eq '(^|/)p\.qrl\b' <<<"$checked"; then
      fail "pull $run tore the mark file on the card: $checked"
    fi
  }
  # The card made anew, with the description and the old mark file.
  make_anew() {
    mkfs.vfat -F "${kind#fat}" "$work/$kind.img" >/dev/null
    mount_card
    cp "$example" "$work/card/p.ini"
    printf 'old' > "$work/card/p.qrl"
  }
  broke_the_fat() {
    [[ $kind != exfat ]] &&
      fsck.vfat -n "$work/$kind.img" 2>&1 | grep -q 'FATs appear to be corrupt' || return 1
    ((++broke_fat))
    make_anew
  }
  if [[ -n ${CARD_PULLS:-} ]]; then
    cp "$example" "$work/card/p.ini"
    rm -f "$work/card/p.qrl"; printf 'old' > "$work/card/p.qrl"
    old=0 new=0 broke_fat=0 driver_hung=0
    for run in $(seq "$CARD_PULLS"); do
      daemon=$(pgrep -f "$( [[ $kind == exfat ]] && echo mount.exfat-fuse || echo fusefat ).*$work" | head -1)
      "$build/qrlfs" -q "$work/card/p.ini" -o "$work/card/p.qrl" 2>/dev/null &
      pid=$!
      sleep "0.00$((RANDOM % 10))$((RANDOM % 10))"
      kill -KILL "$daemon"
      wait "$pid" 2>/dev/null || true
      fusermount -u -z "$work/card" 2>/dev/null || true
      if [[ -n $loop ]]; then losetup -d "$loop"; loop=; fi
      # A kill in the middle of the driver's own write of the FAT can break the
      # FAT itself (its first entries), which qrlfs never writes and on which
      # fusefat loops for ever: such a pull is counted apart and the card made
      # anew, with the old mark file.
      if broke_the_fat; then continue; fi
      mount_card
      # Bounded: a driver that loops on what the pull left (fusefat, on a card
      # that fsck finds no fault in) is killed after half a minute, which ends the
      # command's calls into it; the card must still hold no torn mark file,
      # and the pull is counted apart.
      "$build/qrlfs" --recover "$work/card" 2>/dev/null &
      recovering=$!
      for ((tick = 0; tick < 300; tick++)); do
        kill -0 "$recovering" 2>/dev/null || break
        sleep 0.1
      done
      if kill -0 "$recovering" 2>/dev/null; then
        pkill -KILL -f "$( [[ $kind == exfat ]] && echo mount.exfat-fuse || echo fusefat ).*$work" || true
        wait "$recovering" 2>/dev/null || true
        fusermount -u -z "$work/card" 2>/dev/null || true
        if broke_the_fat; then continue; fi
        no_torn_mark_file
        ((++driver_hung))
        make_anew
        continue
      fi
      wait "$recovering" || fail "--recover after pull $run failed (status $?)"
      unmount_card
      # After the recovery a pull may have left the dirty bit, a wrong free
      # count and clusters of an unnamed file; the mark file's own name on
      # freed or shared clusters is a torn file.
      no_torn_mark_file
      mount_card
      if [[ $(head -c 3 "$work/card/p.qrl" 2>/dev/null) == old ]]; then ((++old))
      elif cmp -s "$work/card/p.qrl" "$work/local/harbour.ini.qrl"; then
        ((++new)); rm -f "$work/card/p.qrl"; printf 'old' > "$work/card/p.qrl"
      else fail "pull $run left a torn or missing mark file: $(ls -la "$work/card"; od -c "$work/card/p.qrl" | head -3)"; fi
      hidden=$(find "$work/card" -maxdepth 1 -name '.qrlfs-*' | wc -l)
      ((hidden == 0)) || fail "$hidden hidden files after pull $run and --recover"
    done
    echo "card test ($kind): $CARD_PULLS pulls: $old old, $new new, 0 torn or missing; $broke_fat broke the FAT itself, the driver hung after $driver_hung"
    # A hung driver is the driver's fault, not the card's; more than one pull in
    # twenty would hide what the test is for.
    ((driver_hung * 20 <= CARD_PULLS)) || fail "the driver hung after $driver_hung of $CARD_PULLS pulls"
    rm -f "$work/card/p.ini" "$work/card/p.qrl"
  fi
  unmount_card
  echo "card test ($kind): every command wrote what the local disk got"
done
