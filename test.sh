#!/usr/bin/env bash
# Builds everything and runs every test; exits non-zero on any failure.
#   QV_SANITIZE=1 ./test.sh   the same in an ASan/UBSan build (build-asan/)
# It also builds the cores and command-line modes without widgets
# (build-headless/), which proves no core needs Qt Gui or Widgets, and fails
# when a C++ file differs from the checked-in .clang-format or includes a
# header of an area listed after its own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh" --test
build="$here/build"
flags=()
if [[ "${QV_SANITIZE:-0}" == 1 ]]; then
  build="$here/build-asan"
  flags+=(-DQV_SANITIZE=ON)
fi
cmake -S "$here" -B "$build" -G Ninja -DQV_BUILD_TESTS=ON "${flags[@]}" >/dev/null
cmake --build "$build"
headless="$build-headless"
cmake -S "$here" -B "$headless" -G Ninja -DQV_HEADLESS=ON -DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF "${flags[@]}" >/dev/null
cmake --build "$headless"
"$here/scripts/check-format.sh"
"$here/scripts/check-includes.sh"
jobs=$(nproc)
export QV_TOOLS_DIR="$here/tests/tools/node_modules/.bin"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" --timeout 600
