#!/usr/bin/env bash
# Makes a throw-away certificate authority and server certificates for the
# HTTPS client's tests; run at test time so no private key is ever committed.
# Usage: make_test_pki.sh OUT_DIR
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
ec=(-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes)
san="subjectAltName=DNS:api.test.example,DNS:second.test.example,DNS:evil.test.example"

openssl req -x509 "${ec[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Kestrova Test CA" 2>/dev/null
openssl req "${ec[@]}" -keyout server.key -out server.csr -subj "/CN=api.test.example" 2>/dev/null
printf '%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
  -out server.pem 2>/dev/null
# Same names, but signed by nobody the client trusts.
openssl req -x509 "${ec[@]}" -keyout rogue.key -out rogue.pem -days 2 -subj "/CN=api.test.example" \
  -addext "$san" 2>/dev/null
rm -f server.csr server.ext ca.srl
