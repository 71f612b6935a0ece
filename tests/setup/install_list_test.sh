#!/usr/bin/env bash
# The check fails, naming the package and the line to add, when the list lacks
# a package the build needs: here the one whose absence once kept a fresh
# machine from configuring the build.
set -euo pipefail
root=$1 build=$2
list=$(mktemp)
trap 'rm -f "$list"' EXIT
grep -vx 'libboost-system1.81-dev' "$root/scripts/debian-packages" >"$list"
if out=$("$root/scripts/check-install-list" --list "$list" "$build"); then
  echo "the check passed a list without libboost-system1.81-dev:"; echo "$out"; exit 1
fi
echo "$out"
grep -qF "add the line 'libboost-system1.81-dev'" <<<"$out" || { echo "the missing package is not named"; exit 1; }
grep -qF "boost_system-config.cmake (package libboost-system1.81-dev)" <<<"$out" ||
  { echo "the file that needs it is not named"; exit 1; }
# Only that package is reported.
[ "$(grep -c "^Missing from" <<<"$out")" -eq 1 ] || { echo "more than the one package reported"; exit 1; }
