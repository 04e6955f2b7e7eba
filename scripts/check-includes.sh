#!/usr/bin/env bash
# Lists the includes in src/ that run against the order of the areas: a file
# of an area may include headers of its own area and of areas listed before
# it in QV_AREAS (src/CMakeLists.txt), never of one listed after it. A folder
# of src/ that is no area (the file-manager entries) includes no area at all.
# Exits non-zero when there is any.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
# The list as CMake sees it: the words of set(QV_AREAS ...), which may span lines.
areas=$(sed -n '/^set(QV_AREAS/,/)/p' src/CMakeLists.txt | sed -e 's/^set(QV_AREAS//' -e 's/).*//' | tr -s ' \t\n' ' ')
if [[ -z "${areas// /}" ]]; then
  echo "check-includes: no QV_AREAS in src/CMakeLists.txt" >&2
  exit 2
fi
if git ls-files -z -- 'src/*.cpp' 'src/*.h' | xargs -0 awk -v areas="$areas" '
  BEGIN {
    n = split(areas, list, " ")
    for (i = 1; i <= n; i++) rank[list[i]] = i
    bad = 0
  }
  FNR == 1 {
    split(FILENAME, part, "/")
    own = part[2]
  }
  /^[ \t]*#[ \t]*include[ \t]*"/ {
    header = $0
    sub(/^[^"]*"/, "", header)
    sub(/".*/, "", header)
    slash = index(header, "/")
    if (slash == 0) next
    other = substr(header, 1, slash - 1)
    if (!(other in rank)) next
    if (!(own in rank)) {
      printf "%s:%d: includes %s, but %s is no area and includes none\n", FILENAME, FNR, header, own
      bad = 1
    } else if (rank[other] > rank[own]) {
      printf "%s:%d: includes %s of %s, listed after %s in QV_AREAS\n", FILENAME, FNR, header, other, own
      bad = 1
    }
  }
  END { exit bad }'; then
  exit 0
fi
echo "check-includes: an area includes only its own and earlier areas' headers (order: src/CMakeLists.txt)" >&2
exit 1
