#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
#
# The scan benchmark in one command: builds the program and the benchmark
# (in build-bench/, or the folder in $QV_BENCH_BUILD), installs ccusage
# from the npm registry into tests/tools/node_modules when it is missing
# there (the tests do not need it, so it is not in tests/tools/package.json),
# and runs bench_scan with the given options (default: 1,200 sessions, 3 GB).
#
#   bench/scan/run.sh [--sessions N] [--mb TOTAL] [--dir FOLDER] [--keep]
set -eu
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${QV_BENCH_BUILD:-$repo/build-bench}
cmake -S "$repo" -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target QuorvantelAI bench_scan >/dev/null
tools="$repo/tests/tools"
if [ ! -x "$tools/node_modules/.bin/ccusage" ]; then
  (cd "$tools" && npm install --no-save --no-audit --no-fund --no-package-lock --loglevel=error ccusage@20.0.24)
fi
exec "$build/bench_scan" --program "$build/QuorvantelAI" --ccusage "$tools/node_modules/.bin/ccusage" "$@"
