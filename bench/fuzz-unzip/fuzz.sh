#!/usr/bin/env bash
# libFuzzer run of the ZIP reader (needs clang; Debian package "clang").
#   bench/fuzz-unzip/fuzz.sh [seconds]          build into build/fuzz-unzip and fuzz (default 300 s)
#   bench/fuzz-unzip/fuzz.sh build <binary>     build only
#   bench/fuzz-unzip/fuzz.sh run <binary> <s>   fuzz an already built binary for <s> seconds
# The seeds are the ZIP fixtures of the tests; new inputs and any crash go
# into a folder beside the binary, never into the source tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seeds="$root/tests/data/catalogue/chatgpt"

build() {
  local out=$1
  mkdir -p "$(dirname "$out")"
  # shellcheck disable=SC2046
  "${CXX_FUZZ:-clang++}" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" $(pkg-config --cflags Qt6Core zlib) \
    "$here/FuzzUnzip.cpp" "$root/src/catalogue/Unzip.cpp" \
    $(pkg-config --libs Qt6Core zlib) -o "$out"
}

run() {
  local bin=$1 seconds=$2
  local work="$bin.work"
  mkdir -p "$work/corpus" "$work/crashes" "$work/tmp"
  TMPDIR="$work/tmp" "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus" "$seeds"
}

case "${1:-}" in
  build) build "$2" ;;
  run) run "$2" "$3" ;;
  *)
    bin="$root/build/fuzz-unzip/fuzz_unzip"
    build "$bin"
    run "$bin" "${1:-300}"
    ;;
esac
