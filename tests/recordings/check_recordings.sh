#!/usr/bin/env bash
# Runs the tool on each real recording in a folder beside the project and
# checks what that folder's README says of them: the frames per channel, as
# the tool's walk finds them, and the summary's sounds; that the whole copy
# (-c 0:-1 and -t 0-) and a cut from the middle of the time are consistent
# copies (check_copy); that a copy of a copy is the same bytes; that the
# whole copy of a recording is the recording up to its last whole frame,
# leaving out a frame that the end of the file cuts off and stray bytes.
#
#   tests/recordings/check_recordings.sh [BUILD [RECORDINGS]]
#
# BUILD holds logtrim and check_copy (default build/dev); RECORDINGS is
# the folder (default ../shared/recordings beside the project). Without
# that folder there is nothing to check, and the script says so and exits
# with 0. The recordings are never copied into the project: each is copied
# into a scratch folder under BUILD, where the tool writes its copies
# beside it, and the folder is removed at the end.
set -euo pipefail

repo="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$repo/build/dev}" && pwd)"
recordings="${2:-$repo/../shared/recordings}"
if [[ ! -d "$recordings" ]]; then
  echo "no recordings at $recordings: nothing to check"
  exit 0
fi
for program in logtrim check_copy; do
  if [[ ! -x "$build/$program" ]]; then
    echo "$build/$program not found; build with: cmake --workflow --preset dev"
    exit 1
  fi
done

# What the README says of each recording, as check_copy -l and the summary
# tell it, and the size of its whole copy: the file less a last frame that
# the end cuts off and bytes too few for a header.
facts() {
  case "$1" in
    newer_format_a.sl3) cat <<'END'
file header 3, 2, 3200, 1: 565 frames, 1191480 bytes
channel 0: 113 frames, indices 0-112
channel 2: 113 frames, indices 0-112
channel 5: 113 frames, indices 0-112
channel 7: 113 frames, indices 0-112
channel 8: 113 frames, indices 0-112
times -454 to 43760 ms, clock 1722828006
=== Primary (Tranditional Sonar): 113 sounds
=== DSI (DownScan Imaging): 113 sounds
=== Composite (Sidescan): 113 sounds
whole copy: 1191480 bytes
END
    ;;
    newer_format_b.sl3) cat <<'END'
file header 3, 2, 3200, 1: 780 frames, 1644872 bytes
channel 0: 156 frames, indices 0-155
channel 2: 156 frames, indices 0-155
channel 5: 156 frames, indices 0-155
channel 7: 156 frames, indices 0-155
channel 8: 156 frames, indices 0-155
times 527 to 33054 ms, clock 1722827794
=== Primary (Tranditional Sonar): 156 sounds
=== DSI (DownScan Imaging): 156 sounds
=== Composite (Sidescan): 156 sounds
whole copy: 1644872 bytes
END
    ;;
    # The cut-off frame: a 144-byte header and 392 of its 1920 data bytes.
    # Its time is the recording's last; the summary counts it.
    older_cut_off.sl2) cat <<'END'
file header 2, 1, 1970, 0: 222 frames, 458752 bytes
channel 0: 111 frames, indices 0-110
channel 2: 111 frames, indices 0-110
times 777921 to 790944 ms
cut off: channel 0, index 111, at 458216, 392 of 1920 data bytes
=== Primary (Tranditional Sonar): 112 sounds
=== DSI (DownScan Imaging): 111 sounds
whole copy: 458216 bytes
END
    ;;
    older_7_frames.sl2) cat <<'END'
file header 2, 1, 3200, 0: 7 frames, 16690 bytes
channel 0: 1 frames, indices 0-0
channel 2: 3 frames, indices 0-2
channel 5: 3 frames, indices 0-2
times 48 to 258 ms
then 2 bytes too few for a header
=== Primary (Tranditional Sonar): 1 sounds
=== DSI (DownScan Imaging): 3 sounds
=== Composite (Sidescan): 3 sounds
whole copy: 16688 bytes
END
    ;;
  esac
}

scratch="$build/recordings_check"
rm -rf "$scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# Runs logtrim with the arguments in the scratch folder and prints the
# name of the copy it wrote.
copy_of() {
  local output
  output="$(cd "$scratch" && "$build/logtrim" "$@")"
  local name="${output##*Output file: }"
  if [[ "$output" != *"Output file: "* || ! -f "$scratch/$name" ]]; then
    echo "logtrim $* wrote no copy: $output" >&2
    return 1
  fi
  echo "$name"
}

# check_copy LOG COPY [-t FROM TO], in the scratch folder, quietly unless
# it finds a fault; prints its line.
checked() {
  local log="$1" copy="$2"
  shift 2
  local line
  if line="$(cd "$scratch" && "$build/check_copy" "$@" "$log" "$copy")"; then
    echo "  $copy: ${line#check_copy: }"
  else
    fail "$line"
  fi
}

# Whether `logtrim -c 0:-1` of the copy gives the same bytes.
recopy_is_the_same() {
  local copy="$1" recopy
  recopy="$(copy_of -c 0:-1 "$copy")" || { fail "no recopy of $copy"; return; }
  if cmp -s "$scratch/$copy" "$scratch/$recopy"; then
    echo "  $recopy: the same bytes as $copy"
  else
    fail "$recopy differs from $copy"
  fi
}

# Milliseconds as logtrim's -t takes them: seconds with three decimals.
seconds() { printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)); }

checked_recordings=0
for path in "$recordings"/*.sl2 "$recordings"/*.sl3; do
  [[ -f "$path" ]] || continue
  name="$(basename "$path")"
  checked_recordings=$((checked_recordings + 1))
  echo "== $name"
  cp "$path" "$scratch/$name"
  chmod u+w "$scratch/$name"

  outline="$(cd "$scratch" && "$build/check_copy" -l "$name")" || { fail "$outline"; continue; }
  summary="$(cd "$scratch" && "$build/logtrim" "$name")"
  echo "$outline"
  echo "$summary"
  known="$(facts "$name")"
  if [[ -z "$known" ]]; then
    echo "  (the README says nothing of $name: its copies alone are checked)"
  else
    found="$(echo "$outline"; echo "$summary" | grep '^=== ' || true)"
    expected="$(echo "$known" | grep -v '^whole copy: ' || true)"
    if [[ "$found" != "$expected" ]]; then
      fail "$name is not what the README says:"
      diff <(echo "$expected") <(echo "$found") || true
    fi
  fi

  # The whole copy, by index and by time: consistent, the same bytes, a
  # copy of it the same again, and the recording up to its last whole
  # frame.
  whole="$(copy_of -c 0:-1 "$name")" || { fail "no whole copy of $name"; continue; }
  by_time="$(copy_of -t 0- "$name")" || { fail "no copy by time of $name"; continue; }
  checked "$name" "$whole"
  checked "$name" "$by_time" -t 0 4294967295
  cmp -s "$scratch/$whole" "$scratch/$by_time" || fail "$by_time differs from $whole"
  recopy_is_the_same "$whole"
  size="$(stat -c %s "$scratch/$whole")"
  if cmp -s -n "$size" "$scratch/$whole" "$scratch/$name"; then
    echo "  $whole: the first $size bytes of $name"
  else
    fail "$whole is not the start of $name"
  fi
  if [[ -n "$known" && "whole copy: $size bytes" != "$(echo "$known" | grep '^whole copy: ')" ]]; then
    fail "$whole holds $size bytes: $(echo "$known" | grep '^whole copy: ')"
  fi

  # The second and third quarters of the recording's time.
  times="$(echo "$outline" | sed -n 's/^times \(-\{0,1\}[0-9]*\) to \(-\{0,1\}[0-9]*\) ms.*/\1 \2/p')"
  read -r first last <<<"$times"
  length=$((last - first))
  from=$((length / 4))
  to=$((length * 3 / 4))
  middle="$(copy_of -t "$(seconds "$from")-$(seconds "$to")" "$name")" ||
    { fail "no middle copy of $name"; continue; }
  checked "$name" "$middle" -t "$from" "$to"
  recopy_is_the_same "$middle"
done

echo
if ((checked_recordings == 0)); then
  echo "no recordings in $recordings"
elif ((failures > 0)); then
  echo "$failures checks of the recordings failed"
  exit 1
else
  echo "$checked_recordings recordings: all checks passed"
fi
