#!/usr/bin/env bash
# Runs a libFuzzer target for a while from its seed corpus. New inputs go to
# WORK_DIR/corpus (the seeds in the tree stay as they are) and a crashing
# input to WORK_DIR, where CI can pick it up; reproduce with
# `FUZZER WORK_DIR/crash-...`. Usage: run-fuzzer.sh FUZZER SECONDS WORK_DIR SEED_DIR
set -euo pipefail
fuzzer=$1 seconds=$2 work=$3 seeds=$4
mkdir -p "$work/corpus"
# libFuzzer runs every seed before it mutates any, so a seed that crashes
# fails at once; -timeout makes a hang fail like a crash.
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="$work/" "$work/corpus" "$seeds"
