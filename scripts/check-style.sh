#!/bin/sh
# Checks the tree's style without changing a file:
#   1. clang-format-14 --dry-run -Werror over every C++ file git knows of or would add
#      (tracked, and untracked but not ignored);
#   2. clang-tidy-14, with the checks of .clang-tidy, over the library and demo sources,
#      the tools and the examples, reading the compile commands of a build tree.
#   scripts/check-style.sh [BUILD_DIR]     BUILD_DIR defaults to build; configured if needed
# Exits 1 when either finds anything; both always run. To fix the formatting of a file:
# clang-format-14 -i FILE.
set -u
cd "$(dirname "$0")/.." || exit 1
build=${1:-build}
status=0

files=$(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.hpp' '*.h' '*.cc' |
    sort -u | while read -r file; do [ -f "$file" ] && echo "$file"; done)

echo "== clang-format-14: $(echo "$files" | wc -l) files"
# shellcheck disable=SC2086
if ! clang-format-14 --dry-run -Werror $files; then
    status=1
fi

if [ ! -f "$build/compile_commands.json" ]; then
    cmake -S . -B "$build" >/dev/null || exit 1
fi
tidy=$(ls source/*.cpp source/detail/*.cpp source/image/*.cpp demo/*.cpp tools/*.cpp examples/*.cpp 2>/dev/null)
echo "== clang-tidy-14 -p $build: $(echo "$tidy" | wc -l) files"
for file in $tidy; do
    if ! grep -q "\"file\": \"$PWD/$file\"" "$build/compile_commands.json"; then
        echo "$file: not in $build/compile_commands.json (its target is not configured)"
        status=1
    fi
done
# One file per clang-tidy, all processors at once; its count of suppressed warnings goes.
# shellcheck disable=SC2086
if ! printf '%s\n' $tidy | xargs -P "$(nproc)" -n 1 clang-tidy-14 -p "$build" --quiet 2>/dev/null; then
    status=1
fi

[ "$status" -eq 0 ] && echo "== style: clean"
exit "$status"
