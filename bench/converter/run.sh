#!/usr/bin/env bash
# Times drumelin against the ffmpeg command doing the same job (the sound only, stopped
# after 301 s: -vn -t 301), on the same sources, in the same run, and records peak resident
# memory: MP3 tones of 300 s and one hour, FLAC noise of 320 s at 48 and 44.1 kHz, ALAC and
# WavPack noise of 320 s at 44.1 kHz, a 20-hour M4B audiobook (3.1 million packets, its index
# at the front) and an MP4 with 40,000 chapters ahead of 300 s of AAC. Then the same for
# 512 MB of zeros named .mp3, a file with no sound that FFmpeg reads whole unless told
# otherwise: drumelin should fail it within 3 s and 100 MB; and for a playlist naming 256 MB
# of zeros, within 3 s and 150 MB. Then an Ogg with a 100 MB comment, within 10 s and the
# converter's 256 MB ceiling. Then the time ceiling: files whose tens of thousands of tags
# FFmpeg files in time that grows as their square (Matroska with 100,000 SimpleTags, MP3 with
# 50,000 ID3 TXXX frames, WAV with 50,000 INFO sub-chunks) should end within 10 s of processor
# time and 256 MB, and an MP3 with 10,000 tags should still convert whole (10 s of sound).
# Then the figures for small WAV files whose headers claim extreme forms: the converter's
# peak memory should stay within 64 MB for every input.
#
#   bench/converter/run.sh [path/to/drumelin] [runs]
#
# BENCH_LENGTHS="300" leaves out the one-hour source.
#
# Use a Release build without sanitizers. Needs perl for the files with many tags.
set -euo pipefail
DRUMELIN=${1:-build-release/bin/drumelin}
RUNS=${2:-5}
[ -x "$DRUMELIN" ] || { echo "no drumelin at $DRUMELIN" >&2; exit 1; }
command -v /usr/bin/time >/dev/null || { echo "needs /usr/bin/time" >&2; exit 1; }
command -v perl >/dev/null || { echo "needs perl" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

make_source() {  # tone, noise or noise44 (at 44.1 kHz), book, chapters; seconds, file, encoder options...
  local KIND=$1 LEN=$2 FILE=$3 LEFT RIGHT RATE=48000
  shift 3
  case $KIND in
  book)  # 20 hours of AAC in 3.1 million packets, its index at the front
    ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=60" -ac 2 -c:a aac \
      -b:a 64k -f adts "$WORK/minute.aac"
    ffmpeg -nostdin -v error -y -stream_loop $((LEN / 60 - 1)) -i "$WORK/minute.aac" -c copy -movflags +faststart \
      -f ipod "$FILE"
    rm -f "$WORK/minute.aac"
    return ;;
  chapters)  # 40,000 chapters of 7 ms each, ahead of the sound
    awk 'BEGIN { print ";FFMETADATA1"; for (i = 0; i < 40000; i++)
      printf "[CHAPTER]\nTIMEBASE=1/1000\nSTART=%d\nEND=%d\ntitle=Chapter %d\n", i * 7, (i + 1) * 7, i }' \
      >"$WORK/chapters.txt"
    ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$LEN" -i "$WORK/chapters.txt" \
      -map 0 -map_chapters 1 -ac 2 -c:a aac -b:a 128k -movflags +faststart "$FILE"
    rm -f "$WORK/chapters.txt"
    return ;;
  noise44) RATE=44100 ;&
  noise)  # what a lossless coder cannot shrink much, as in real recordings
    LEFT="anoisesrc=color=pink:amplitude=0.3:sample_rate=$RATE:duration=$LEN"
    RIGHT="anoisesrc=color=brown:amplitude=0.3:seed=7:sample_rate=$RATE:duration=$LEN" ;;
  *)
    LEFT="sine=frequency=440:sample_rate=$RATE:duration=$LEN"
    RIGHT="sine=frequency=660:sample_rate=$RATE:duration=$LEN" ;;
  esac
  ffmpeg -nostdin -v error -y -f lavfi -i "$LEFT" -f lavfi -i "$RIGHT" \
    -filter_complex "[0][1]amerge=inputs=2" "$@" "$FILE"
}

# The ffmpeg command's options for drumelin's job on a source: its sound only, 301 s of it at most.
FFMPEG_JOB=(-vn -ar 44100 -ac 2 -t 301 -f s16le -y "$WORK/out.raw")

# Prints "seconds peak-kB" of one run of the command, whether it succeeds or not.
measure() {
  /usr/bin/time -f "%e %M" -o "$WORK/time" "$@" >/dev/null 2>&1 || true
  cat "$WORK/time"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

printf '%-14s %12s %12s %8s %14s %14s %12s\n' source drumelin_s ffmpeg_s ratio drumelin_MB ffmpeg_MB drumelin_out
SOURCES=()
for LENGTH in ${BENCH_LENGTHS:-300 3600}; do
  SOURCES+=("${LENGTH}s tone $LENGTH mp3 -c:a libmp3lame -b:a 192k")
done
SOURCES+=("flac_320s noise 320 flac -c:a flac -sample_fmt s16")
SOURCES+=("flac44_320s noise44 320 flac -c:a flac -sample_fmt s16")
SOURCES+=("alac44_320s noise44 320 m4a -c:a alac -sample_fmt s16p")
SOURCES+=("wavpack44_320s noise44 320 wv -c:a wavpack -sample_fmt s16p")
SOURCES+=("book_20h book 72000 m4b")
SOURCES+=("chapters_40k chapters 300 mp4")
for SOURCE in "${SOURCES[@]}"; do
  read -r NAME KIND LENGTH EXT OPTIONS <<<"$SOURCE"
  SRC="$WORK/src-$NAME.$EXT"
  # shellcheck disable=SC2086  # the encoder options are separate words
  make_source "$KIND" "$LENGTH" "$SRC" $OPTIONS
  : >"$WORK/d" ; : >"$WORK/f"
  for _ in $(seq "$RUNS"); do
    measure "$DRUMELIN" 0 "$SRC" "$WORK/out.wav" >>"$WORK/d"
    measure ffmpeg -v quiet -i "$SRC" "${FFMPEG_JOB[@]}" >>"$WORK/f"
  done
  D=$(cut -d' ' -f1 "$WORK/d" | median)
  F=$(cut -d' ' -f1 "$WORK/f" | median)
  DM=$(cut -d' ' -f2 "$WORK/d" | sort -n | tail -1)
  FM=$(cut -d' ' -f2 "$WORK/f" | sort -n | tail -1)
  OUT=$(stat -c %s "$WORK/out.wav")
  printf '%-14s %12s %12s %8.2f %14.1f %14.1f %12s\n' "$NAME" "$D" "$F" "$(echo "$D / $F" | bc -l)" \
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
    measure ffmpeg -v quiet -i "$2" "${FFMPEG_JOB[@]}" >>"$WORK/f"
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

# The memory ceiling: a source that takes much memory, only drumelin.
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
echo "memory: median time and highest peak resident set of $RUNS runs (target: 10 s; 256 MB)"

# The time ceiling: files with tens of thousands of tags, written directly (the ffmpeg
# command would take as long to write them as to read them), each ahead of 10 s of a tone.
echo
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=10" -ac 2 \
  -c:a pcm_s16le -f s16le "$WORK/tone.pcm"
ffmpeg -nostdin -v error -y -f s16le -ar 44100 -ac 2 -i "$WORK/tone.pcm" -c:a libmp3lame -b:a 192k \
  -id3v2_version 0 "$WORK/tone.mp3"
id3_of_user_texts() {  # count: an ID3v2.4 tag of that many TXXX frames, each of its own description
  perl -e 'sub ss { my $v = shift; pack("C4", ($v >> 21) & 127, ($v >> 14) & 127, ($v >> 7) & 127, $v & 127) }
    my $f = join("", map { my $b = "\x03" . sprintf("note%06d", $_) . "\0text"; "TXXX" . ss(length $b) . "\0\0" . $b } 1 .. $ARGV[0]);
    print "ID3\x04\0\0", ss(length $f), $f' "$1"
}
{ id3_of_user_texts 50000; cat "$WORK/tone.mp3"; } >"$WORK/txxx_50k.mp3"
{ id3_of_user_texts 10000; cat "$WORK/tone.mp3"; } >"$WORK/txxx_10k.mp3"
perl -e 'my @c = ("A" .. "Z", 0 .. 9); my $info = "INFO"; my $n = 0;
  OUTER: for my $a ("I", "J") { for my $b (@c) { for my $c (@c) { for my $d (@c) {
    last OUTER if $n++ == 50000; $info .= "$a$b$c$d" . pack("V", 10) . "vvvvvvvvv\0" } } } }
  local $/; open(my $p, "<", $ARGV[0]) or die; my $pcm = <$p>;
  my $body = "WAVE" . "fmt " . pack("VvvVVvv", 16, 1, 2, 44100, 176400, 4, 16) .
    "LIST" . pack("V", length $info) . $info . "data" . pack("V", length $pcm) . $pcm;
  print "RIFF", pack("V", length $body), $body' "$WORK/tone.pcm" >"$WORK/info_50k.wav"
perl -e 'sub el { my ($id, $d) = @_; $id . "\x01" . substr(pack("Q>", length $d), 1) . $d }
  local $/; open(my $p, "<", $ARGV[0]) or die; my $pcm = <$p>;
  print el("\x1A\x45\xDF\xA3", el("\x42\x86", "\x01") . el("\x42\xF7", "\x01") . el("\x42\xF2", "\x04") .
    el("\x42\xF3", "\x08") . el("\x42\x82", "matroska") . el("\x42\x87", "\x04") . el("\x42\x85", "\x02"));
  print "\x18\x53\x80\x67\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF";
  print el("\x15\x49\xA9\x66", el("\x2A\xD7\xB1", pack("N", 1000000)) . el("\x4D\x80", "bench") . el("\x57\x41", "bench"));
  print el("\x16\x54\xAE\x6B", el("\xAE", el("\xD7", "\x01") . el("\x73\xC5", "\x01") . el("\x83", "\x02") .
    el("\x86", "A_PCM/INT/LIT") . el("\xE1", el("\xB5", pack("d>", 44100)) . el("\x9F", "\x02") . el("\x62\x64", "\x10"))));
  print el("\x12\x54\xC3\x67", el("\x73\x73", el("\x63\xC0", "") . join("", map {
    el("\x67\xC8", el("\x45\xA3", sprintf("tag%06d", $_)) . el("\x44\x87", "value")) } 1 .. 100000)));
  for my $s (0 .. 9) { print el("\x1F\x43\xB6\x75", el("\xE7", pack("n", 1000 * $s)) .
    el("\xA3", "\x81\0\0\x80" . substr($pcm, 176400 * $s, 176400))) }' "$WORK/tone.pcm" >"$WORK/simpletags_100k.mkv"
rm -f "$WORK/tone.pcm" "$WORK/tone.mp3"
printf '%-26s %12s %12s %14s %16s\n' time drumelin_cpu_s drumelin_s drumelin_MB drumelin_out
for NAME in simpletags_100k.mkv txxx_50k.mp3 info_50k.wav txxx_10k.mp3; do
  : >"$WORK/d"
  for _ in $(seq "$RUNS"); do
    rm -f "$WORK/out.wav"
    /usr/bin/time -f "%U %S %e %M" -o "$WORK/time" "$DRUMELIN" 0 "$WORK/$NAME" "$WORK/out.wav" >/dev/null 2>&1 || true
    awk '{ printf "%.2f %s %s\n", $1 + $2, $3, $4 }' "$WORK/time" >>"$WORK/d"
  done
  printf '%-26s %12s %12s %14.1f %16s\n' "$NAME" "$(cut -d' ' -f1 "$WORK/d" | median)" \
    "$(cut -d' ' -f2 "$WORK/d" | median)" "$(echo "$(cut -d' ' -f3 "$WORK/d" | sort -n | tail -1) / 1024" | bc -l)" \
    "$([ -e "$WORK/out.wav" ] && stat -c %s "$WORK/out.wav" || echo none)"
  rm -f "$WORK/out.wav" "$WORK/$NAME"
done
echo "time: median processor time (user + system) and wall time, highest peak resident set of $RUNS runs"
echo "(target: 10 s of processor time and 256 MB each; the 10,000 tags convert whole: 1764046 bytes)"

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
