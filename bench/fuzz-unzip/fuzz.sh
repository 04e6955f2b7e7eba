#!/usr/bin/env bash
# libFuzzer run of the ZIP reader (needs clang; Debian package "clang").
#   bench/fuzz-unzip/fuzz.sh [seconds]          build into build/fuzz-unzip and fuzz (default 300 s)
#   bench/fuzz-unzip/fuzz.sh build <binary>     build only
#   bench/fuzz-unzip/fuzz.sh run <binary> <s>   fuzz an already built binary for <s> seconds
#   bench/fuzz-unzip/fuzz.sh import [seconds]   the same for the ChatGPT import's JSON side
#   bench/fuzz-unzip/fuzz.sh build-import <binary>            build only
#   bench/fuzz-unzip/fuzz.sh run-import <binary> <s>          fuzz it for <s> seconds
# The seeds are the fixtures of the tests; new inputs and any crash go
# into a folder beside the binary, never into the source tree.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
seeds="$root/tests/data/catalogue/chatgpt"

build() {
  local out=$1 harness=${2:-FuzzUnzip.cpp} extra=()
  [[ $harness == FuzzImport.cpp ]] && extra=("$root/src/catalogue/ChatGPTImport.cpp" "$root/src/base/Text.cpp")
  mkdir -p "$(dirname "$out")"
  # shellcheck disable=SC2046
  "${CXX_FUZZ:-clang++}" -std=c++20 -g -O1 -fPIC -fno-omit-frame-pointer \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -I"$root/src" $(pkg-config --cflags Qt6Core zlib simdjson) \
    "$here/$harness" "$root/src/catalogue/Unzip.cpp" "$root/src/catalogue/MappedRead.cpp" "${extra[@]}" \
    $(pkg-config --libs Qt6Core zlib simdjson) -o "$out"
}

run() {
  local bin=$1 seconds=$2 seeds=${3:-$seeds}
  local work="$bin.work"
  mkdir -p "$work/corpus" "$work/crashes" "$work/tmp"
  TMPDIR="$work/tmp" "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=70000 \
    -artifact_prefix="$work/crashes/" -print_final_stats=1 "$work/corpus" "$seeds"
}

run_import() {
  local bin=$1 seconds=$2
  mkdir -p "$bin.work/seeds"
  cp "$root/tests/data/catalogue/chatgpt/conversations.json" "$bin.work/seeds/"
  run "$bin" "$seconds" "$bin.work/seeds"
}

case "${1:-}" in
  build) build "$2" ;;
  run) run "$2" "$3" ;;
  build-import) build "$2" FuzzImport.cpp ;;
  run-import) run_import "$2" "$3" ;;
  import)
    bin="$root/build/fuzz-unzip/fuzz_import"
    build "$bin" FuzzImport.cpp
    run_import "$bin" "${2:-300}"
    ;;
  *)
    bin="$root/build/fuzz-unzip/fuzz_unzip"
    build "$bin"
    run "$bin" "${1:-300}"
    ;;
esac
