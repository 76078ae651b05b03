#!/bin/sh
# The engine's AUTOMATIC road on a 24-megapixel JPEG, side by side in one
# run with ImageMagick (convert -auto-level -auto-gamma) and aaphoto -a:
# each tool's best and median wall time of RUNS runs, the two ratios, the
# peak resident memory, and where the engine's time goes (the step
# benchmark). Every run writes a fresh output (aaphoto refuses to replace
# one it wrote before).
#
# Usage: bench/automatic.sh [BUILD_FOLDER]   (default: build)
# Environment: RUNS (default 5). aaphoto is a bench-only dependency; it is
# installed from Debian with apt-get when missing (needs root).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin="$build/bin"
runs=${RUNS:-5}
aaphoto=/usr/bin/aaphoto

for program in vantorellEngine hueleveller convert identify; do
    [ -x "$bin/$program" ] || { echo "missing $bin/$program: build first" >&2; exit 1; }
done
if [ ! -x "$aaphoto" ]; then
    echo "installing aaphoto (bench-only dependency)"
    DEBIAN_FRONTEND=noninteractive /usr/bin/apt-get install -y aaphoto >/dev/null
fi
[ -x /usr/bin/time ] || { echo "missing /usr/bin/time (Debian package time)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A 6000 x 4000 photo-like JPEG: a smooth fractal with a cast and some grain.
"$bin/convert" -seed 7 -size 750x500 plasma:fractal -blur 0x2 -resize 6000x4000! \
    -attenuate 0.3 +noise Gaussian -channel B -evaluate multiply 0.85 +channel \
    -quality 92 "$work/in.jpg"
echo "photo: $("$bin/identify" -format '%w x %h, %b' "$work/in.jpg")"

# run_once OUTFOLDER COMMAND...: the command with the word OUT in its
# arguments replaced by OUTFOLDER; its "seconds kB" in $work/time.txt.
run_once() {
    out=$1; shift
    first=1
    for arg in "$@"; do
        if [ "$first" = 1 ]; then set --; first=0; fi
        case $arg in
            OUT/*) set -- "$@" "$out/${arg#OUT/}" ;;
            OUT) set -- "$@" "$out" ;;
            *) set -- "$@" "$arg" ;;
        esac
    done
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
}

# measure NAME COMMAND...: RUNS runs of the command, each with a fresh,
# empty output folder for OUT; appends "seconds kB" per run to $work/NAME.
measure() {
    name=$1; shift
    : > "$work/$name"
    i=0
    while [ "$i" -lt "$runs" ]; do
        folder="$work/$name-$i"
        mkdir "$folder"
        run_once "$folder" "$@" || { echo "$name failed" >&2; exit 1; }
        cat "$work/time.txt" >> "$work/$name"
        rm -rf "$folder"
        i=$((i + 1))
    done
}

measure engine "$bin/vantorellEngine" "$work/in.jpg" OUT/engine.jpg AUTOMATIC
measure magick "$bin/convert" "$work/in.jpg" -auto-level -auto-gamma OUT/magick.jpg
measure aaphoto "$aaphoto" -a -s -o OUT "$work/in.jpg"

# stats NAME: "best median peakkB" of the runs.
stats() {
    sort -n "$work/$1" | LC_ALL=C awk '
        { t[NR] = $1; if ($2 > peak) peak = $2 }
        END {
            median = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2
            printf "%s %s %d\n", t[1], median, peak
        }'
}
read -r engine_best engine_median engine_kb <<EOF
$(stats engine)
EOF
read -r magick_best magick_median magick_kb <<EOF
$(stats magick)
EOF
read -r aaphoto_best aaphoto_median aaphoto_kb <<EOF
$(stats aaphoto)
EOF

LC_ALL=C awk -v n="$runs" \
    -v eb="$engine_best" -v em="$engine_median" -v ek="$engine_kb" \
    -v mb="$magick_best" -v mm="$magick_median" -v mk="$magick_kb" \
    -v ab="$aaphoto_best" -v am="$aaphoto_median" -v ak="$aaphoto_kb" 'BEGIN {
    printf "%d runs each         best s  median s   peak MB\n", n
    printf "vantorellEngine     %7.2f   %7.2f   %7.0f\n", eb, em, ek / 1024
    printf "convert (IM)        %7.2f   %7.2f   %7.0f\n", mb, mm, mk / 1024
    printf "aaphoto -a          %7.2f   %7.2f   %7.0f\n", ab, am, ak / 1024
    printf "engine / ImageMagick = %.2f best, %.2f median (target at most 0.30)\n", eb / mb, em / mm
    printf "engine / aaphoto     = %.2f best, %.2f median (target at most 0.85)\n", eb / ab, em / am
    printf "engine peak memory   = %.0f MB\n", ek / 1024
}'

steps="$build/bench/automatic_steps_bench"
if [ -x "$steps" ]; then
    echo
    echo "where the engine's time goes (one step at a time on the same photo):"
    AUTOMATIC_BENCH_PHOTO="$work/in.jpg" VANTORELL_BIN="$bin" "$steps" \
        --benchmark_min_time=0.5 2>/dev/null | grep -E '^(BM_|Benchmark|-)'
fi
