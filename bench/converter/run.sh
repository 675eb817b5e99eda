#!/usr/bin/env bash
# Times drumelin against the ffmpeg command on the same sources (MP3 tones of 300 s and
# one hour, FLAC noise of 320 s, all 48 kHz stereo), in the same run, and records peak
# resident memory. Then the same for 512 MB of zeros named .mp3, a file with no sound that
# FFmpeg reads whole unless told otherwise: drumelin should fail it within 3 s and 100 MB;
# and for a playlist naming 256 MB of zeros, within 3 s and 150 MB. Then an Ogg with a
# 100 MB comment and a 20-hour audiobook, within 10 s and the converter's 256 MB ceiling.
# Then the figures for small WAV files whose headers claim extreme forms: the converter's
# peak memory should stay within 64 MB for every input.
#
#   bench/converter/run.sh [path/to/drumelin] [runs]
#
# BENCH_LENGTHS="300" leaves out the one-hour source.
#
# Use a Release build without sanitizers. drumelin stops after 300 s of output, while
# the ffmpeg command converts the whole source: both figures are printed.
set -euo pipefail
DRUMELIN=${1:-build-release/bin/drumelin}
RUNS=${2:-5}
[ -x "$DRUMELIN" ] || { echo "no drumelin at $DRUMELIN" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_source() {  # tone or noise, seconds, file, encoder options...
  local KIND=$1 LEN=$2 FILE=$3 LEFT RIGHT
  shift 3
  if [ "$KIND" = noise ]; then  # what a lossless coder cannot shrink much, as in real recordings
    LEFT="anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:duration=$LEN"
    RIGHT="anoisesrc=color=brown:amplitude=0.3:seed=7:sample_rate=48000:duration=$LEN"
  else
    LEFT="sine=frequency=440:sample_rate=48000:duration=$LEN"
    RIGHT="sine=frequency=660:sample_rate=48000:duration=$LEN"
  fi
  ffmpeg -nostdin -v error -y -f lavfi -i "$LEFT" -f lavfi -i "$RIGHT" \
    -filter_complex "[0][1]amerge=inputs=2" "$@" "$FILE"
}

# Prints "seconds peak-kB" of one run of the command, whether it succeeds or not.
measure() {
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null 2>&1 || true
  cat "$WORK/time"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

printf '%-9s %12s %12s %8s %14s %14s %12s\n' source drumelin_s ffmpeg_s ratio drumelin_MB ffmpeg_MB drumelin_out
SOURCES=()
for LENGTH in ${BENCH_LENGTHS:-300 3600}; do
  SOURCES+=("${LENGTH}s tone $LENGTH mp3 -c:a libmp3lame -b:a 192k")
done
SOURCES+=("flac_320s noise 320 flac -c:a flac -sample_fmt s16")
for SOURCE in "${SOURCES[@]}"; do
  read -r NAME KIND LENGTH EXT OPTIONS <<<"$SOURCE"
  SRC="$WORK/src-$NAME.$EXT"
  # shellcheck disable=SC2086  # the encoder options are separate words
  make_source "$KIND" "$LENGTH" "$SRC" $OPTIONS
  : >"$WORK/d" ; : >"$WORK/f"
  for _ in $(seq "$RUNS"); do
    measure "$DRUMELIN" 0 "$SRC" "$WORK/out.wav" >>"$WORK/d"
    measure ffmpeg -v quiet -i "$SRC" -ar 44100 -ac 2 -f s16le -y "$WORK/out.raw" >>"$WORK/f"
  done
  D=$(cut -d' ' -f1 "$WORK/d" | median)
  F=$(cut -d' ' -f1 "$WORK/f" | median)
  DM=$(cut -d' ' -f2 "$WORK/d" | sort -n | tail -1)
  FM=$(cut -d' ' -f2 "$WORK/f" | sort -n | tail -1)
  OUT=$(stat -c %s "$WORK/out.wav")
  printf '%-9s %12s %12s %8.2f %14.1f %14.1f %12s\n' "$NAME" "$D" "$F" "$(echo "$D / $F" | bc -l)" \
    "$(echo "$DM / 1024" | bc -l)" "$(echo "$FM / 1024" | bc -l)" "$OUT"
  rm -f "$WORK/out.wav" "$WORK/out.raw" "$SRC"
done
echo "times: median of $RUNS runs; memory: highest peak resident set of those runs"

echo
printf '%-26s %12s %12s %14s %14s %16s\n' no_sound drumelin_s ffmpeg_s drumelin_MB ffmpeg_MB drumelin_target
no_sound_row() {  # name, source
  : >"$WORK/d" ; : >"$WORK/f"
  for _ in $(seq "$RUNS"); do
    rm -f "$WORK/out.wav"
    measure "$DRUMELIN" 0 "$2" "$WORK/out.wav" >>"$WORK/d"
    measure ffmpeg -v quiet -i "$2" -ar 44100 -ac 2 -f s16le -y "$WORK/out.raw" >>"$WORK/f"
  done
  printf '%-26s %12s %12s %14.1f %14.1f %16s\n' "$1" \
    "$(cut -d' ' -f1 "$WORK/d" | median)" "$(cut -d' ' -f1 "$WORK/f" | median)" \
    "$(echo "$(cut -d' ' -f2 "$WORK/d" | sort -n | tail -1) / 1024" | bc -l)" \
    "$(echo "$(cut -d' ' -f2 "$WORK/f" | sort -n | tail -1) / 1024" | bc -l)" \
    "$([ -e "$WORK/out.wav" ] && stat -c %s "$WORK/out.wav" || echo none)"
  rm -f "$WORK/out.wav" "$WORK/out.raw"
}
ZEROS="$WORK/zeros.mp3"
head -c 512M /dev/zero >"$ZEROS"
no_sound_row 512MB_zeros.mp3 "$ZEROS"
rm -f "$ZEROS"
# A playlist that names such a file: what it names must not be read outside the bound.
head -c 256M /dev/zero >"$WORK/segment.mp3"
printf '#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10.0,\nsegment.mp3\n#EXT-X-ENDLIST\n' >"$WORK/list.m3u8"
no_sound_row playlist_of_256MB_zeros "$WORK/list.m3u8"
rm -f "$WORK/segment.mp3"
echo "no sound: median time and highest peak resident set of $RUNS runs (target: 3 s; 100 MB, the playlist 150 MB)"

# The memory ceiling: sources that take much memory, only drumelin (the ffmpeg command
# would decode all 20 hours of the audiobook).
echo
printf '%-26s %12s %14s %16s\n' memory drumelin_s drumelin_MB drumelin_target
memory_row() {  # name, source
  : >"$WORK/d"
  for _ in $(seq "$RUNS"); do
    rm -f "$WORK/out.wav"
    measure "$DRUMELIN" 0 "$2" "$WORK/out.wav" >>"$WORK/d"
  done
  printf '%-26s %12s %14.1f %16s\n' "$1" "$(cut -d' ' -f1 "$WORK/d" | median)" \
    "$(echo "$(cut -d' ' -f2 "$WORK/d" | sort -n | tail -1) / 1024" | bc -l)" \
    "$([ -e "$WORK/out.wav" ] && stat -c %s "$WORK/out.wav" || echo none)"
  rm -f "$WORK/out.wav"
}
{ printf ';FFMETADATA1\ncomment='; head -c 100M /dev/zero | tr '\0' 'a'; printf '\n'; } >"$WORK/meta.txt"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=5" -i "$WORK/meta.txt" \
  -map 0 -map_metadata 1 -c:a libvorbis "$WORK/comment.ogg"
rm -f "$WORK/meta.txt"
memory_row ogg_with_100MB_comment "$WORK/comment.ogg"
rm -f "$WORK/comment.ogg"
# 20 hours of AAC in 3.1 million packets, its index at the front.
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" -ac 2 -c:a aac \
  -b:a 64k -f adts "$WORK/minute.aac"
ffmpeg -nostdin -v error -y -stream_loop 1199 -i "$WORK/minute.aac" -c copy -movflags +faststart -f ipod \
  "$WORK/book.m4b"
rm -f "$WORK/minute.aac"
memory_row audiobook_20h.m4b "$WORK/book.m4b"
rm -f "$WORK/book.m4b"
echo "memory: median time and highest peak resident set of $RUNS runs (target: 10 s; 256 MB)"

# A WAV of random samples whose header claims any rate, channel count and sample form.
le() {  # value, bytes
  local V=$1 I
  for ((I = 0; I < $2; I++)); do printf '\\x%02x' $(((V >> (8 * I)) & 255)); done
}
claimed_wav() {  # rate, channels, bits, format tag (1 integer, 3 float), data bytes, file
  local BLOCK=$(($2 * $3 / 8))
  {
    printf 'RIFF'; printf "$(le $((36 + $5)) 4)"; printf 'WAVEfmt '; printf "$(le 16 4)"
    printf "$(le "$4" 2)$(le "$2" 2)$(le "$1" 4)$(le $(($1 * BLOCK)) 4)$(le $BLOCK 2)$(le "$3" 2)"
    printf 'data'; printf "$(le "$5" 4)"
    head -c "$5" /dev/urandom
  } >"$6"
}

echo
printf '%-44s %10s %12s %10s\n' claimed_form seconds peak_MB out_bytes
while read -r NAME RATE CHANNELS BITS TAG BYTES; do
  claimed_wav "$RATE" "$CHANNELS" "$BITS" "$TAG" "$BYTES" "$WORK/claimed.wav"
  : >"$WORK/d"
  for _ in $(seq "$RUNS"); do
    rm -f "$WORK/out.wav"
    measure "$DRUMELIN" 0 "$WORK/claimed.wav" "$WORK/out.wav" >>"$WORK/d"
  done
  OUT=$(stat -c %s "$WORK/out.wav" 2>/dev/null || echo none)
  printf '%-44s %10s %12.1f %10s\n' "$NAME" "$(cut -d' ' -f1 "$WORK/d" | median)" \
    "$(echo "$(cut -d' ' -f2 "$WORK/d" | sort -n | tail -1) / 1024" | bc -l)" "$OUT"
done <<'CASES'
1330752580Hz_s16_stereo(refused)             1330752580 2 16 1 8000
2822401Hz_s16_stereo(refused)                2822401 2 16 1 8000
2822399Hz_f64_stereo(costliest_admitted)     2822399 2 64 3 64000
2822399Hz_f32_stereo                         2822399 2 32 3 64000
2822399Hz_s16_stereo                         2822399 2 16 1 64000
1000Hz_u8_mono(lowest:_x44_output)           1000 1 8 1 8000
CASES
echo "claimed forms: median time and highest peak resident set of $RUNS runs"
