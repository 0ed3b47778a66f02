#!/bin/bash
# Listing speed of the query interface beside `7z l` and `lhasa l` on the
# same archive of small members (made by the engine's header writer, or the
# archive given as the second argument).
#
#   bench/listing_compare.sh [BUILD_DIR] [ARCHIVE]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/win32}
archive=${2:-}
own=""
if [ -z "$archive" ]; then
  archive=$(mktemp -u /tmp/ov-listing-XXXXXX.lzh)
  own=1
fi
members=100000

. "$root/scripts/wine-env"
ov_wine_start
(cd "$build/bin" && wine listing_bench_win32.exe "Z:$archive" "$members")
ov_wine_stop

count=$(lhasa l "$archive" | tail -1 | awk '{print $2}')
for tool in "7z l" "lhasa l"; do
  best=""
  for _ in 1 2 3; do
    t0=$(date +%s.%N)
    $tool "$archive" >/dev/null
    t1=$(date +%s.%N)
    t=$(echo "$t1 - $t0" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  printf '%-26s %s members in %.3f s = %.0f members/s\n' "$tool:" "$count" "$best" "$(echo "$count / $best" | bc -l)"
done
[ -n "$own" ] && rm -f "$archive"
exit 0
