#!/bin/bash
# An archive a test kept (saved by the workflow test, or written back after
# an edit), listed and extracted by lhasa and
# compared byte for byte with the tree it must hold.
set -u
dir=${1:?folder of the workflow test}
command -v lhasa >/dev/null || { echo "skip: lhasa missing"; exit 77; }
[ -f "$dir/saved.lzh" ] || { echo "no archive in $dir"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lhasa -l "$dir/saved.lzh" || exit 1
(cd "$tmp" && lhasa -xq "$dir/saved.lzh") || { echo "lhasa could not extract"; exit 1; }
diff -r "$dir/expected" "$tmp" || { echo "extracted tree differs"; exit 1; }
echo "lhasa: saved.lzh holds exactly the expected tree"
