#!/usr/bin/env bash
# Runs the SmallVolume tests on a real small volume: a 512 KiB tmpfs mounted
# for the run (needs root), seen by Wine through its Z: path, unmounted after.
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
trap 'umount "$dir"; rmdir "$dir"' EXIT
OV_SMALL_VOLUME="Z:${dir//\//\\}" "$root/scripts/wine-run" "$exe" --gtest_filter='Output/SmallVolume.*'
