#!/usr/bin/env bash
# Makes the Debian package with cpack, installs it into this machine with
# dpkg -i, runs the installed commands on the example, and removes the
# package again. Needs root and dpkg; exits 77 (skipped) without them, or
# when qrlfs is already installed from elsewhere.
#
#   tests/cli/package_test.sh BUILD_DIR EXAMPLE_INI
set -euo pipefail
build=$1
example=$2
if ((EUID != 0)) || ! command -v dpkg >/dev/null || dpkg -s qrlfs >/dev/null 2>&1; then
  echo "package test: needs root and dpkg, and no qrlfs installed; skipped"
  exit 77
fi
work=$(mktemp -d)
trap 'if [[ $BASHPID == "$$" ]]; then dpkg -r qrlfs >/dev/null 2>&1 || true; rm -rf "$work"; fi' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" >/dev/null)
deb=$(ls "$work"/qrlfs_*.deb)
contents=$(dpkg -c "$deb")
for path in usr/bin/qrlfs-import usr/share/man/man1/qrlfs.1 \
            usr/share/bash-completion/completions/qrlfs-dump; do
  grep -q "\./$path\$" <<<"$contents" || { echo "package test: $deb lacks /$path" >&2; exit 1; }
done
# Another install (apt on this machine) may hold dpkg's lock for a while: wait for it.
for ((try = 0; ; try++)); do
  if dpkg -i "$deb" >/dev/null 2>"$work/dpkg.err"; then break; fi
  if ((try == 120)) || ! grep -q 'lock' "$work/dpkg.err"; then cat "$work/dpkg.err" >&2; exit 1; fi
  sleep 2
done
/usr/bin/qrlfs --version | grep -Eqx 'qrlfs [0-9]+\.[0-9]+\.[0-9]+'
cp "$example" "$work/harbour.ini"
/usr/bin/qrlfs -q "$work/harbour.ini"
/usr/bin/qrlfs-dump --format csv -o "$work/marks.csv" "$work/harbour.ini.qrl"
/usr/bin/qrlfs-import -o "$work/back.ini" "$work/marks.csv"
/usr/bin/qrlfs -q "$work/back.ini"
cmp -s "$work/harbour.ini.qrl" "$work/back.ini.qrl"
man -w qrlfs >/dev/null
echo "package: $(basename "$deb") installs, converts the example, and comes back the same"
