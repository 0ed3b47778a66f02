#!/bin/bash
# Member list speed under Wine: start of orvel.exe to its first page, and the
# sort by every key (bench/member_list_bench_win32.cpp).
#
#   bench/member_list_bench.sh [BUILD_DIR] [MEMBERS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/win32}
. "$root/scripts/wine-env"
ov_wine_start
(cd "$build/bin" && wine member_list_bench_win32.exe "${2:-100000}")
ov_wine_stop
