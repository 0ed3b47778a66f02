#!/bin/bash
# Codec speed of the engine beside the other LZH tools, in one run:
#   - packing: the engine (ovlzh32.dll under Wine, "a -jm2" / "-jm4" / "-jm1"
#     through its command export) beside jlha ("lha co5" / "co7") on the
#     same file, with the packed sizes;
#   - decoding: the engine's test command ("t") beside bsdtar, 7z and lhasa
#     reading the same archives (the -lh5- and -lh7- archives packed by jlha,
#     the -lh1- archive by the engine, since no installed tool writes -lh1-).
# Inputs: MB mebibytes of text (the C headers under /usr/include, in path
# order) and of binaries (ELF shared libraries below 8 MiB from
# /usr/lib/x86_64-linux-gnu, in name order), each cut to size. Both are kept
# in the corpus folder and reused while their size matches.
# Every figure is the best of ROUNDS rounds; in each round every tool runs
# once on every input, so that all meet the same load on the machine. The
# engine's time is that of the export call, measured inside the Wine process;
# a peer's time is that of its whole process. Prints its figures; never a test.
#
#   bench/codec_compare.sh [BUILD_DIR] [MB] [ROUNDS]
#
# Environment: OV_BENCH_CORPUS (default BUILD_DIR/../bench-corpus).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/win32}
build=$(cd "$build" && pwd)
mb=${2:-50}
rounds=${3:-3}
corpus=${OV_BENCH_CORPUS:-$build/../bench-corpus}
mkdir -p "$corpus"
corpus=$(cd "$corpus" && pwd)
bytes=$((mb * 1048576))
bench_exe="$build/bin/codec_bench_win32.exe"
[ -f "$bench_exe" ] || { echo "missing $bench_exe: build the win32 configuration" >&2; exit 2; }
for tool in lha lhasa bsdtar 7z; do command -v $tool >/dev/null || { echo "missing $tool" >&2; exit 2; }; done

# ---- inputs ----
make_input() {  # name, file list command
  local f="$corpus/$1.dat"
  [ "$(stat -c %s "$f" 2>/dev/null || echo 0)" = "$bytes" ] && return 0
  echo "generating $f" >&2
  eval "$2" | LC_ALL=C sort -z | xargs -0 cat 2>/dev/null | head -c "$bytes" >"$f.tmp" || true
  [ "$(stat -c %s "$f.tmp")" = "$bytes" ] || { echo "not enough input for $1" >&2; exit 2; }
  mv "$f.tmp" "$f"
}
make_input text "find /usr/include -type f -name '*.h' -print0"
make_input binaries "find /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -name '*.so*' -size -8M -print0"
inputs=(text binaries)

work=$(mktemp -d /tmp/ov-codec-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
for i in "${inputs[@]}"; do ln -s "$corpus/$i.dat" "$work/$i.dat"; done

. "$root/scripts/wine-env"
OV_WINE_JA=0 ov_wine_start
trap 'ov_wine_stop; rm -rf "$work"' EXIT

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", b - a }'; }
# best[key] = min over rounds; "fail" sticks.
declare -A best
keep() {  # key, seconds or "fail"
  local old=${best[$1]:-}
  if [ "$2" = fail ] || [ "$old" = fail ]; then best[$1]=fail; return; fi
  if [ -z "$old" ] || awk -v a="$2" -v b="$old" 'BEGIN { exit !(a < b) }'; then best[$1]=$2; fi
}
time_peer() {  # key, command...
  local key=$1 t0 t1
  shift
  t0=$(now)
  if "$@" >/dev/null 2>&1; then t1=$(now); keep "$key" "$(elapsed "$t0" "$t1")"; else keep "$key" fail; fi
}
# Runs the engine on command lines (with -d entries) in one Wine process and
# keeps each command's time under the matching key.
time_engine() {  # "key1 key2 ...", args...
  local -a keys=($1)
  shift
  local out k=0 t rc
  out=$(cd "$work" && wine "$bench_exe" "$@" 2>/dev/null | tr -d "\r") || true
  while read -r t rc; do
    if [ "$rc" = 0 ]; then keep "${keys[$k]}" "$t"; else keep "${keys[$k]}" fail; fi
    k=$((k + 1))
  done <<<"$out"
  for ((; k < ${#keys[@]}; k++)); do keep "${keys[$k]}" fail; done
}
packed_size() {  # archive: packed size of its first member (lhasa v)
  lhasa v "$1" 2>/dev/null | awk '{ for (i = 4; i <= NF; i++) if ($i ~ /^-l[hz][0-9a-z]-$/) { print $(i - 3); exit } }'
}

peers=(bsdtar 7z lhasa)
peer_cmd() {  # peer, archive
  case $1 in
    bsdtar) echo "bsdtar -xOf $2" ;;
    7z) echo "7z t -bd $2" ;;
    lhasa) echo "lhasa t $2" ;;
  esac
}

for ((r = 1; r <= rounds; r++)); do
  echo "round $r of $rounds" >&2
  # Packing.
  keys=""
  args=()
  for i in "${inputs[@]}"; do
    for m in 5 7 1; do
      sw=$((m == 5 ? 2 : m == 7 ? 4 : 1))
      keys+=" pack.ours.$i.$m"
      args+=(-d "ours_${i}_lh$m.lzh" "a -gm1 -n -jm$sw ours_${i}_lh$m.lzh $i.dat")
    done
  done
  time_engine "$keys" "${args[@]}"
  for i in "${inputs[@]}"; do
    for m in 5 7; do
      rm -f "$work/jlha_${i}_lh$m.lzh"
      time_peer "pack.jlha.$i.$m" sh -c "cd '$work' && lha cqo$m jlha_${i}_lh$m.lzh $i.dat"
    done
  done
  # Decoding: jlha's -lh5- and -lh7- archives, the engine's -lh1- archive.
  keys=""
  args=()
  for i in "${inputs[@]}"; do
    for a in "jlha_${i}_lh5" "jlha_${i}_lh7" "ours_${i}_lh1"; do
      keys+=" test.ours.$a"
      args+=("t -gm1 -n $a.lzh")
    done
  done
  time_engine "$keys" "${args[@]}"
  for i in "${inputs[@]}"; do
    for a in "jlha_${i}_lh5" "jlha_${i}_lh7" "ours_${i}_lh1"; do
      for p in "${peers[@]}"; do
        # shellcheck disable=SC2046
        time_peer "test.$p.$a" $(peer_cmd "$p" "$work/$a.lzh")
      done
    done
  done
done

# ---- table ----
speed() { [ "${best[$1]:-fail}" = fail ] && echo "-" || awk -v s="${best[$1]}" -v mb="$mb" 'BEGIN { printf "%.1f", mb / s }'; }
ratio() { [ "$1" = - ] || [ "$2" = - ] && echo "-" || awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo
echo "Codec speed, $mb MiB per input, best of $rounds rounds; MB/s = MiB of original data per second."
echo "Engine: ovlzh32.dll (32-bit) under Wine through OvLzhW; peers as native processes."
echo
echo "Decoding (engine: command t; bsdtar -xOf to /dev/null; 7z t; lhasa t)"
printf '%-9s %-6s %-7s %9s %8s %8s %8s %12s %12s %s\n' input method packer "ours" bsdtar 7z lhasa "ours/bsdtar" "ours/fastest" "aim (2x bsdtar)"
for i in "${inputs[@]}"; do
  for a in "jlha_${i}_lh5" "jlha_${i}_lh7" "ours_${i}_lh1"; do
    m=${a##*_lh}
    packer=${a%%_*}
    [ "$packer" = ours ] && packer=engine
    ours=$(speed "test.ours.$a")
    fastest=-
    row=()
    for p in "${peers[@]}"; do
      s=$(speed "test.$p.$a")
      row+=("$s")
      if [ "$s" != - ] && { [ "$fastest" = - ] || awk -v a="$s" -v b="$fastest" 'BEGIN { exit !(a > b) }'; }; then fastest=$s; fi
    done
    rb=$(ratio "$ours" "${row[0]}")
    aim=""
    if [ "$m" != 1 ]; then
      aim=$(awk -v r="$rb" 'BEGIN { print (r != "-" && r >= 2.0) ? "met" : "NOT met" }')
    fi
    printf '%-9s %-6s %-7s %9s %8s %8s %8s %12s %12s %s\n' "$i" "-lh$m-" "$packer" "$ours" "${row[@]}" "$rb" \
      "$(ratio "$ours" "$fastest")" "$aim"
  done
done
echo
echo "Packing (engine: command a -jm2 / -jm4 / -jm1; jlha: lha co5 / co7); sizes are the packed member's bytes"
printf '%-9s %-6s %9s %9s %10s %11s %11s %10s %s\n' input method "ours" jlha "ours/jlha" "ours size" "jlha size" "size ratio" "aim (3x jlha, size <=)"
for i in "${inputs[@]}"; do
  for m in 5 7 1; do
    ours=$(speed "pack.ours.$i.$m")
    osize=$(packed_size "$work/ours_${i}_lh$m.lzh")
    if [ "$m" = 1 ]; then
      printf '%-9s %-6s %9s %9s %10s %11s %11s %10s %s\n' "$i" "-lh1-" "$ours" - - "$osize" - - "(no peer writes -lh1-)"
      continue
    fi
    jl=$(speed "pack.jlha.$i.$m")
    jsize=$(packed_size "$work/jlha_${i}_lh$m.lzh")
    sr=$(awk -v a="$osize" -v b="$jsize" 'BEGIN { printf "%.4f", a / b }')
    rs=$(ratio "$ours" "$jl")
    aim=$(awk -v r="$rs" -v s="$sr" 'BEGIN { print (r != "-" && r >= 3.0 && s <= 1.0) ? "met" : "NOT met" }')
    printf '%-9s %-6s %9s %9s %10s %11s %11s %10s %s\n' "$i" "-lh$m-" "$ours" "$jl" "$rs" "$osize" "$jsize" "$sr" "$aim"
  done
done
