#!/usr/bin/env bash
# Runs logtrim on a log larger than 4 GiB, where frame positions no longer
# fit in the 32-bit offset fields: the walk must still find every frame, and
# the copy must store each position as its low 32 bits. Then damages the
# log past 4 GiB: the walk must skip the damage there, say where, and the
# repair (a whole copy) must hold every frame left.
#
#   bench/large_log.sh [FOLDER [SIZE]]
#
# Writes a SIZE log (default 4608M, 4.5 GiB) and its copy into a fresh
# folder under FOLDER (default /var/tmp, a disk: about 10 GB must be free),
# prints the summary and checks the copy with check_copy; then a damaged
# log and its repaired copy in their place, checked the same way. Removes
# them all.
# Needs a release build: cmake --workflow --preset release.
# Not run by CI: it took 36 s on this project's machine (the disk sets the
# pace) and needs the disk space.
set -euo pipefail

repo="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD:-$repo/build/release}"
base="${1:-/var/tmp}"
size="${2:-4608M}"
for program in logtrim make_test_log check_copy damage_log; do
  if [[ ! -x "$build/$program" ]]; then
    echo "$build/$program not found; build with: cmake --workflow --preset release"
    exit 1
  fi
done

folder="$(mktemp -d "$base/logtrim_large_XXXXXX")"
trap 'rm -rf "$folder"' EXIT
log="$folder/large.sl2"

echo "== writing a $size log in $folder"
time "$build/make_test_log" "$log" "$size"
ls -l "$log"

echo "== summary"
time "$build/logtrim" "$log"

echo "== whole copy"
time "$build/logtrim" -c 0:-1 "$log"

echo "== checking the copy"
time "$build/check_copy" "$log" "$folder/large_0--1.sl2"
# A generated log is consistent, so its whole copy is the log itself.
cmp "$log" "$folder/large_0--1.sl2"
echo "== the copy equals the log byte for byte"
rm "$folder/large_0--1.sl2"

# 4 KiB of zeros from the start of a frame about 256 MiB before the end,
# past 4 GiB in a log of 4.5 GiB, which take its header and the next one
# or two (the damage starts at a header's first byte, so that no header is
# left with its position and a damaged rest). damage_log lists the frames
# left whole, each as its position and size; the damage is the one gap
# between them. awk prints the large numbers with %.0f, exact below 2^53.
damaged="$folder/damaged.sl2"
echo "== damaging the log past 4 GiB"
frame=$(( ($(stat -c %s "$log") - (256 << 20)) / 2184 ))  # frames are 2184 bytes on average
time "$build/damage_log" -l "$log" "$damaged" zero "f$frame" 4096 >"$folder/found"
rm "$log"
read -r found_count <"$folder/found"
expected=$(awk 'NR > 2 && $1 != end { printf "Skipped %.0f damaged bytes at offset %.0f\n", $1 - end, end }
                NR > 1 { end = $1 + $2 }' "$folder/found")
echo "$found_count frames left whole; expected: $expected"
offset=${expected##* }
if (( $(wc -l <<<"$expected") != 1 || offset <= (1 << 32) )); then
  echo "expected one damage past 4 GiB"
  exit 1
fi

echo "== summary of the damaged log"
time "$build/logtrim" "$damaged" | tee "$folder/summary"
skipped=$(grep '^Skipped' "$folder/summary")
if [[ "$skipped" != "$expected" ]]; then
  echo "the summary says: $skipped"
  exit 1
fi

echo "== repairing it"
time "$build/logtrim" -c 0:-1 "$damaged"
repaired="$folder/damaged_0--1.sl2"
time "$build/check_copy" "$damaged" "$repaired" | tee "$folder/checked"
if ! grep -q "^check_copy: $found_count of $found_count frames" "$folder/checked"; then
  echo "the repaired copy does not hold the $found_count frames left whole"
  exit 1
fi
# The repaired copy is the damaged log less the bytes skipped.
damaged_size=$(stat -c %s "$damaged")
repaired_size=$(stat -c %s "$repaired")
skipped_bytes=$(awk '{ print $2 }' <<<"$expected")
if (( repaired_size != damaged_size - skipped_bytes )); then
  echo "the repaired copy has $repaired_size bytes, not $damaged_size - $skipped_bytes"
  exit 1
fi
echo "== the damage past 4 GiB skipped as expected, the repaired copy holds every frame left"
