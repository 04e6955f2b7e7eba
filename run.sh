#!/usr/bin/env bash
# Builds the program and starts it, passing the arguments through:
#   ./run.sh            the windowed application
#   ./run.sh --list     any command-line mode
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
cmake -S "$here" -B "$here/build" -G Ninja -DQV_BUILD_TESTS=OFF >/dev/null
cmake --build "$here/build" --target QuorvantelAI
exec "$here/build/QuorvantelAI" "$@"
