#!/usr/bin/env bash
# Lists the C++ files of src/, tests/ and bench/ that differ from what
# clang-format makes of them under the checked-in .clang-format; exits
# non-zero when there is any.
#   scripts/check-format.sh          check every file
#   scripts/check-format.sh --fix    rewrite the files that differ
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
format=${CLANG_FORMAT:-clang-format}
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format not found (Debian: clang-format)" >&2
  exit 2
fi
fix=0
[[ "${1:-}" == --fix ]] && fix=1
differ=()
while IFS= read -r -d '' file; do
  if ! "$format" --style=file "$file" | cmp -s - "$file"; then
    differ+=("$file")
    if [[ $fix == 1 ]]; then
      "$format" --style=file -i "$file"
    fi
  fi
done < <(git ls-files -z -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
if [[ ${#differ[@]} -eq 0 ]]; then
  exit 0
fi
printf '%s\n' "${differ[@]}"
if [[ $fix == 1 ]]; then
  echo "check-format: ${#differ[@]} files rewritten" >&2
  exit 0
fi
echo "check-format: ${#differ[@]} files differ from .clang-format (scripts/check-format.sh --fix rewrites them)" >&2
exit 1
