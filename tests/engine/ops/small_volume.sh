#!/usr/bin/env bash
# Runs the SmallVolume tests on real small volumes: tmpfs of 512 KiB and
# 80 MiB mounted for the run (needs root), seen by Wine through their Z:
# paths, unmounted after.
# Exit 77 (skipped) when it cannot be mounted.
set -u
exe=$1
root=$(cd "$(dirname "$0")/../../.." && pwd)
dir=$(mktemp -d "${TMPDIR:-/tmp}/ov-small.XXXXXX")
if ! mount -t tmpfs -o size=512k tmpfs "$dir" 2>/dev/null; then
  echo "skip: cannot mount a 512 KiB tmpfs at $dir (needs root)"
  rmdir "$dir"
  exit 77
fi
# A second one of 80 MiB: big enough for a mapped view, smaller than its margin.
big=$(mktemp -d "${TMPDIR:-/tmp}/ov-small.XXXXXX")
if ! mount -t tmpfs -o size=80m tmpfs "$big" 2>/dev/null; then
  umount "$dir"; rmdir "$dir" "$big"
  echo "skip: cannot mount an 80 MiB tmpfs at $big"
  exit 77
fi
trap 'umount "$dir"; umount "$big"; rmdir "$dir" "$big"' EXIT
OV_SMALL_VOLUME="Z:${dir//\//\\}" OV_MIDDLE_VOLUME="Z:${big//\//\\}" \
  "$root/scripts/wine-run" "$exe" --gtest_filter='Output/SmallVolume.*'
