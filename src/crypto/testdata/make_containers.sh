#!/usr/bin/env bash
# Seals mark-file containers with the openssl command line, so the reader's
# tests check it against an implementation that is not its own.
# Usage: make_containers.sh OUT_DIR KEY
set -euo pipefail
out=$1
keyhex=$(printf %s "$2" | od -An -tx1 | tr -d ' \n')
iv=000102030405060708090a0b0c0d0e0f
mkdir -p "$out"
cd "$out"

raw() { printf "$(printf %s "$1" | sed 's/../\\x&/g')"; }
encrypt() { openssl enc -aes-256-cbc -K "$keyhex" -iv "$iv" "$@"; }
# seal NAME VERSION CIPHERTEXT: magic, version byte, IV, tag (from version 2 on), ciphertext.
seal() {
  {
    printf 'KEST'
    printf "\\x0$2"
    raw "$iv"
    [ "$2" = 1 ] || openssl dgst -sha256 -mac HMAC -macopt "hexkey:$keyhex" -binary "$3"
    cat "$3"
  } >"$1"
}

printf '%s' '{"dots":[{"type":"进球","time":1200}]}' | encrypt >text.ct
seal v1.kest 1 text.ct
seal v2.kest 2 text.ct
printf 'exactly16bytes!!' | encrypt >block.ct
seal v2-block.kest 2 block.ct
head -c -5 text.ct >ragged.ct
seal v2-ragged.kest 2 ragged.ct
printf 'abcdefghijklm\x03\x02\x03' | encrypt -nopad >badpad.ct
seal v2-badpad.kest 2 badpad.ct
printf 'abcdefghijklmno\x11' | encrypt -nopad >bigpad.ct
seal v2-bigpad.kest 2 bigpad.ct
printf 'caf\xe9 au lait' | encrypt >latin1.ct
seal v2-latin1.kest 2 latin1.ct
rm -f ./*.ct
