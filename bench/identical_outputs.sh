#!/bin/sh
# A change that means to keep the outputs must not move a pixel: runs a
# reference engine (the program folder of an earlier build, copied aside
# before the change) and this build's engine on the same photos and
# workflows, and compares what comes out, decoded (every layer of a PSD),
# byte for byte, with the EXIF thumbnail.
#
# Usage: bench/identical_outputs.sh REFERENCE_BIN_FOLDER [BUILD_FOLDER]
#   e.g. cp -a build/bin /tmp/ref-bin; (change, rebuild);
#        bench/identical_outputs.sh /tmp/ref-bin
# Prints one line per case and "all outputs identical" at the end; exits 1
# on the first difference.
set -eu

[ $# -ge 1 ] || { echo "usage: $0 REFERENCE_BIN_FOLDER [BUILD_FOLDER]" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
reference=$(cd "$1" && pwd)
build=$(cd "${2:-$here/../build}" && pwd)
bin="$build/bin"
for folder in "$reference" "$bin"; do
    [ -x "$folder/vantorellEngine" ] || { echo "missing $folder/vantorellEngine" >&2; exit 1; }
done
convert="$bin/convert"
export MAGICK_CONFIGURE_PATH="$bin/magick/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# Photos: the speed benchmark's 24-megapixel JPEG, a smaller one whose
# sides are no multiple of the JPEG block, one with a strong cast, a
# 4:2:0 JPEG, a PNG; then dark and strongly cast ones.
"$convert" -seed 7 -size 750x500 plasma:fractal -blur 0x2 -resize 6000x4000! \
    -attenuate 0.3 +noise Gaussian -channel B -evaluate multiply 0.85 +channel \
    -quality 92 "$work/large.jpg"
"$convert" -seed 3 -size 1003x677 plasma:fractal -quality 90 "$work/odd.jpg"
"$convert" -seed 5 -size 800x600 plasma:white-orange -channel R -evaluate multiply 0.7 +channel \
    -quality 95 "$work/cast.jpg"
"$convert" -seed 9 -size 1201x801 plasma:fractal -sampling-factor 2x2 -quality 85 "$work/subsampled.jpg"
"$convert" -seed 11 -size 640x480 gradient:navy-khaki -attenuate 0.5 +noise Gaussian "$work/gradient.png"
# Photos that need the automatic correction most: underexposed, and with a
# strong cast (red nearly gone as under water, blue as under tungsten
# light), each channel dim but carrying the picture.
"$convert" -seed 13 -size 900x600 plasma:fractal -blur 0x2 -evaluate multiply 0.25 -quality 90 "$work/dark.jpg"
"$convert" -seed 13 -size 900x600 plasma:fractal -blur 0x2 -channel R -evaluate multiply 0.15 +channel \
    -quality 90 "$work/underwater.jpg"
"$convert" -seed 17 -size 900x600 plasma:fractal -blur 0x2 -channel B -evaluate multiply 0.15 +channel \
    -quality 90 "$work/tungsten.jpg"
# The same on real photos, where scripts/fetch-test-photos has put them.
photos=${VANTORELL_TEST_PHOTOS:-/usr/local/share/vantorell/test-photos}
real_cases=
for entry in "astronaut.png:dark:-evaluate multiply 0.25" "coffee.png:dark:-evaluate multiply 0.4" \
    "chelsea.png:underwater:-channel R -evaluate multiply 0.15 +channel" \
    "fruits.jpg:tungsten:-channel B -evaluate multiply 0.15 +channel" \
    "baboon.jpg:green:-channel G -evaluate multiply 0.15 +channel"; do
    photo=${entry%%:*} rest=${entry#*:}
    kind=${rest%%:*} degradation=${rest#*:}
    [ -f "$photos/$photo" ] || continue
    name="real-${photo%.*}-$kind"
    # shellcheck disable=SC2086 # the degradation is a list of words
    "$convert" "$photos/$photo" $degradation -quality 90 "$work/$name.jpg"
    real_cases="$real_cases $name"
done

# A workflow that flips and mirrors (layer 0 changes in every mode) for the
# layered PSD, whose first layer is the photo as opened.
printf '[Flip]\r\nhorizontal=TRUE\r\nvertical=TRUE\r\n' > "$work/flip.ini"

# decoded FILE: the pixels of every layer or page, 8-bit RGBA, and the
# EXIF thumbnail's bytes (none in PNG and PSD outputs).
decoded() {
    {
        "$convert" "$1" -depth 8 rgba:-
        "$bin/exiftool" -b -ThumbnailImage "$1"
    } | sha256sum | cut -d' ' -f1
}

# compare NAME INPUT OUTPUT_EXTENSION SETTINGS
compare_case() {
    name=$1 input=$2 ext=$3 settings=$4
    mkdir "$work/ref-$name" "$work/new-$name"
    "$reference/vantorellEngine" "$input" "$work/ref-$name/out$ext" "$settings" >/dev/null
    "$bin/vantorellEngine" "$input" "$work/new-$name/out$ext" "$settings" >/dev/null
    a=$(decoded "$work/ref-$name/out$ext")
    b=$(decoded "$work/new-$name/out$ext")
    if [ "$a" != "$b" ]; then
        echo "$name: DIFFERENT decoded pixels" >&2
        exit 1
    fi
    echo "$name: identical ($a)"
}

compare_case large-jpg "$work/large.jpg" .jpg AUTOMATIC
compare_case odd-jpg "$work/odd.jpg" .jpg AUTOMATIC
compare_case cast-tif "$work/cast.jpg" .tif AUTOMATIC
compare_case subsampled-png "$work/subsampled.jpg" .png AUTOMATIC
compare_case gradient-jpg "$work/gradient.png" .jpg AUTOMATIC
compare_case odd-psd "$work/odd.jpg" .psd AUTOMATIC
compare_case flip-psd "$work/cast.jpg" .psd "$work/flip.ini"
compare_case flip-jpg "$work/odd.jpg" .jpg "$work/flip.ini"
compare_case dark-jpg "$work/dark.jpg" .jpg AUTOMATIC
compare_case underwater-jpg "$work/underwater.jpg" .jpg AUTOMATIC
compare_case tungsten-tif "$work/tungsten.jpg" .tif AUTOMATIC
for name in $real_cases; do
    compare_case "$name" "$work/$name.jpg" .jpg AUTOMATIC
done
[ -n "$real_cases" ] || echo "real photos not compared: none in $photos (scripts/fetch-test-photos)"

# The editor's road, when the reference folder holds the editor benchmark of
# its build: both views after the opening and after the contrast re-runs.
# compare_editor NAME INPUT
compare_editor() {
    name=$1 input=$2
    "$reference/editor_bench" --runs 2 --save-edited "$work/ref-editor-$name" "$input" >/dev/null
    "$build/bench/editor_bench" --runs 2 --save-edited "$work/new-editor-$name" "$input" >/dev/null
    for stage in open-0 open-1 rerun-0 rerun-1; do
        if ! cmp -s "$work/ref-editor-$name-$stage.rgb" "$work/new-editor-$name-$stage.rgb"; then
            echo "editor-$name: DIFFERENT pixels ($stage)" >&2
            exit 1
        fi
    done
    echo "editor-$name: identical ($(cat "$work/new-editor-$name-rerun-1.rgb" | sha256sum | cut -d' ' -f1))"
    rm -f "$work"/*-editor-"$name"-*.rgb
}
if [ -x "$reference/editor_bench" ]; then
    [ -x "$build/bench/editor_bench" ] || { echo "missing $build/bench/editor_bench: build the benchmarks" >&2; exit 1; }
    compare_editor large "$work/large.jpg"
    compare_editor odd "$work/odd.jpg"
    compare_editor cast "$work/cast.jpg"
    compare_editor gradient "$work/gradient.png"
    compare_editor dark "$work/dark.jpg"
    compare_editor underwater "$work/underwater.jpg"
else
    echo "editor road not compared: no editor_bench in $reference"
fi
echo "all outputs identical"
