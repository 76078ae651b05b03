#!/bin/sh
# The engine's AUTOMATIC road on a 24-megapixel JPEG, side by side in one
# run with ImageMagick (convert -auto-level -auto-gamma) and aaphoto -a,
# printing each tool's best wall time of RUNS runs, the ratios, the peak
# resident memory, and where the engine's time goes (the step benchmark).
#
# Usage: bench/automatic.sh [BUILD_FOLDER]   (default: build)
# Environment: RUNS (default 3). aaphoto is a bench-only dependency; it is
# installed with apt-get when missing (needs root).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin="$build/bin"
runs=${RUNS:-3}

for program in vantorellEngine hueleveller convert identify; do
    [ -x "$bin/$program" ] || { echo "missing $bin/$program: build first" >&2; exit 1; }
done
if ! command -v aaphoto >/dev/null 2>&1; then
    echo "installing aaphoto (bench-only dependency)"
    apt-get install -y aaphoto >/dev/null
fi
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A 6000 x 4000 photo-like JPEG: a smooth fractal with a cast and some grain.
"$bin/convert" -seed 7 -size 750x500 plasma:fractal -blur 0x2 -resize 6000x4000! \
    -attenuate 0.3 +noise Gaussian -channel B -evaluate multiply 0.85 +channel \
    -quality 92 "$work/in.jpg"
echo "photo: $("$bin/identify" -format '%w x %h, %b' "$work/in.jpg")"

# best_of NAME COMMAND...: the best wall time in seconds and the peak
# resident memory (kB) of that run, appended to $work/NAME.
best_of() {
    name=$1; shift
    best=""; peak=""
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1 || {
            echo "$name failed" >&2; exit 1; }
        read -r seconds kb < "$work/time.txt"
        if [ -z "$best" ] || awk -v a="$seconds" -v b="$best" 'BEGIN { exit !(a < b) }'; then
            best=$seconds; peak=$kb
        fi
        i=$((i + 1))
    done
    echo "$best $peak" > "$work/$name"
}

mkdir -p "$work/aa"
best_of engine "$bin/vantorellEngine" "$work/in.jpg" "$work/engine.jpg" AUTOMATIC
best_of magick "$bin/convert" "$work/in.jpg" -auto-level -auto-gamma "$work/magick.jpg"
best_of aaphoto aaphoto -a -s -o "$work/aa" "$work/in.jpg"

read -r engine_s engine_kb < "$work/engine"
read -r magick_s magick_kb < "$work/magick"
read -r aaphoto_s aaphoto_kb < "$work/aaphoto"

LC_ALL=C awk -v e="$engine_s" -v m="$magick_s" -v a="$aaphoto_s" \
    -v ek="$engine_kb" -v mk="$magick_kb" -v ak="$aaphoto_kb" -v n="$runs" 'BEGIN {
    printf "best of %d runs      wall s   peak MB\n", n
    printf "vantorellEngine     %7.2f   %7.0f\n", e, ek / 1024
    printf "convert (IM)        %7.2f   %7.0f\n", m, mk / 1024
    printf "aaphoto -a          %7.2f   %7.0f\n", a, ak / 1024
    printf "engine / ImageMagick = %.2f (target at most 0.33)\n", e / m
    printf "engine / aaphoto     = %.2f (target at most 1.00)\n", e / a
    printf "engine peak memory   = %.0f MB (target under 450 MB)\n", ek / 1024
}'

steps="$build/bench/automatic_steps_bench"
if [ -x "$steps" ]; then
    echo
    echo "where the engine's time goes (one step at a time on the same photo):"
    AUTOMATIC_BENCH_PHOTO="$work/in.jpg" VANTORELL_BIN="$bin" "$steps" \
        --benchmark_min_time=0.5 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
fi
