#!/usr/bin/env bash
# Lists and extracts the archives that the Win32 producer test wrote through
# the DLL (folder with manifest.txt) with the independent LZH readers lhasa,
# 7z and bsdtar, and compares every member byte for byte (size and SHA-256).
#
#   tests/interop/check_archives.sh DIR
#
# What each reader takes is the table below; everything a reader takes must
# list and extract exactly, and whatever it is not asked to read is reported
# on a "skip" line. Exit 0: all checks passed; 1: a check failed; 77: no
# reader installed or no manifest.
set -uo pipefail

dir=${1:?usage: check_archives.sh DIR}
manifest=$dir/manifest.txt

# reader  header levels  methods                               UTF-16 names   sizes above 4 GiB
#                                                               (ext 0x44/45)  (ext 0x42)
readers='
lhasa     0123           -lh0-,-lh1-,-lh5-,-lh6-,-lh7-,-lhd-   no             no
7z        012            -lh0-,-lh5-,-lh6-,-lh7-,-lhd-         no             no
bsdtar    0123           -lh0-,-lh5-,-lh6-,-lh7-,-lhd-         yes            yes
'

list_names() {  # reader archive -> member paths, one a line, no trailing '/'
  case $1 in
    lhasa) lhasa l "$2" | awk '/^----/ { n++; next } n == 1 { print $NF }' ;;
    7z) 7z l -slt -ba "$2" | sed -n 's/^Path = //p' ;;
    bsdtar) bsdtar -tf "$2" ;;
  esac | sed 's:/$::'
}

extract() {  # reader archive  (in the current directory)
  case $1 in
    lhasa) lhasa xq "$2" ;;
    7z) 7z x -y -bd "$2" >/dev/null ;;
    bsdtar) bsdtar -xf "$2" ;;
  esac
}

[ -f "$manifest" ] || { echo "no manifest in $dir"; exit 77; }
tail -n 1 "$manifest" | grep -qx end || { echo "FAIL: manifest is incomplete"; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/ov-interop.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Archives and their members, from the manifest.
archives=()
declare -A level members
while IFS=$'\t' read -r kind a b c d e f g; do
  case $kind in
    archive) cur=$a; archives+=("$a"); level[$a]=$b; members[$a]="" ;;
    member) members[$cur]+="$a"$'\t'"$b"$'\t'"$c"$'\t'"$d"$'\t'"$e"$'\t'"$f"$'\n' ;;
  esac
done <"$manifest"

ran=0
while read -r reader levels methods utf16 large; do
  [ -n "$reader" ] || continue
  if ! command -v "$reader" >/dev/null 2>&1; then
    echo "skip $reader: not installed"
    continue
  fi
  checked=0 skipped=0
  for arc in "${archives[@]}"; do
    lv=${level[$arc]}
    if [[ $levels != *$lv* ]]; then
      echo "skip $reader $arc: header level $lv"
      skipped=$((skipped + 1))
      continue
    fi
    path=$dir/$arc
    # Listing: every member is there (a member the reader cannot unpack is
    # still listed; a UTF-16 name may appear in its code-page form).
    listing=$(list_names "$reader" "$path" 2>&1)
    total=0 unreadable=0
    while IFS=$'\t' read -r type method size sha names name; do
      [ -n "$type" ] || continue
      total=$((total + 1))
      if [ "$names" = utf16 ] && [ "$utf16" = no ]; then continue; fi
      grep -qxF -- "$name" <<<"$listing" || fail "$reader $arc: $name not listed"
    done <<<"${members[$arc]}"
    count=$(grep -c . <<<"$listing")
    [ "$count" -eq "$total" ] || fail "$reader $arc: $count entries listed, $total written"

    out=$work/$reader-${arc%.lzh}
    mkdir -p "$out"
    (cd "$out" && extract "$reader" "$path") >"$out.log" 2>&1
    status=$?
    while IFS=$'\t' read -r type method size sha names name; do
      [ -n "$type" ] || continue
      if [[ ,$methods, != *,$method,* ]]; then
        echo "skip $reader $arc $name: $method"
        unreadable=$((unreadable + 1))
        continue
      fi
      if [ "$names" = utf16 ] && [ "$utf16" = no ]; then
        echo "skip $reader $arc $name: name only in UTF-16"
        unreadable=$((unreadable + 1))
        continue
      fi
      if [ "$large" = no ] && [ "${#size}" -ge 10 ] && [ "$size" -gt 4294967295 ]; then
        echo "skip $reader $arc $name: size above 4 GiB"
        unreadable=$((unreadable + 1))
        continue
      fi
      if [ "$type" = d ]; then
        [ -d "$out/$name" ] || fail "$reader $arc: directory $name not made"
        continue
      fi
      if [ ! -f "$out/$name" ]; then
        fail "$reader $arc: $name not extracted"
        continue
      fi
      got_size=$(stat -c %s "$out/$name")
      [ "$got_size" = "$size" ] || { fail "$reader $arc: $name has $got_size bytes, not $size"; continue; }
      got_sha=$(sha256sum "$out/$name" | cut -d' ' -f1)
      [ "$got_sha" = "$sha" ] || fail "$reader $arc: $name differs"
    done <<<"${members[$arc]}"
    if [ "$unreadable" -eq 0 ] && [ "$status" -ne 0 ]; then
      fail "$reader $arc: exit status $status"
      sed 's/^/  /' "$out.log" | head -n 20
    fi
    # lhasa also checks every CRC on its own.
    if [ "$reader" = lhasa ] && [ "$unreadable" -eq 0 ] && ! lhasa t "$path" >/dev/null 2>&1; then
      fail "lhasa t $arc"
    fi
    rm -rf "$out" "$out.log"
    checked=$((checked + 1))
  done
  echo "$reader: $checked archives checked, $skipped skipped"
  ran=$((ran + 1))
done <<<"$readers"

[ "$ran" -gt 0 ] || { echo "no LZH reader installed"; exit 77; }
if [ "$failures" -gt 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "all archives read back"
