#!/usr/bin/env bash
# Builds the extraction fuzz target with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) into build-fuzz/ and runs it.
# Usage: run-extract-fuzz.sh [seconds]   (default 60)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../../.." && pwd)
seconds=${1:-60}
command -v clang++ >/dev/null || { echo "clang++ is needed (Debian package clang)" >&2; exit 1; }
cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-fuzz" --target kestrova_receiver_extract_fuzz
corpus="$root/build-fuzz/receiver-extract-corpus"
mkdir -p "$corpus"
exec "$root/build-fuzz/src/commands/receiver/kestrova_receiver_extract_fuzz" \
  -max_total_time="$seconds" -max_len=65536 "$corpus" "$here/seeds/extract"
