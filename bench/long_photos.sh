#!/bin/bash
# A very long photo and its quarter turn must come out nearly the same
# colour and take about the same time: corrects a 60000 x 150 strip of
# plasma tiles and the same strip turned upright (AUTOMATIC, JPEG out) one
# after the other, and prints for each the milliseconds it took and the output's
# channel means. With a reference program folder (an earlier build's
# bin/), its engine runs on both as well, in the same run.
#
# Usage: bench/long_photos.sh [REFERENCE_BIN_FOLDER] [BUILD_FOLDER]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
reference=${1:+$(cd "$1" && pwd)}
build=$(cd "${2:-$here/../build}" && pwd)
bin="$build/bin"
convert="$bin/convert"
export MAGICK_CONFIGURE_PATH="$bin/magick/"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

"$convert" -seed 2 -size 150x150 plasma:fractal -attenuate 0.5 +noise Gaussian -write mpr:tile +delete \
    -size 60000x150 tile:mpr:tile -quality 92 "$work/strip.jpg"
"$convert" "$work/strip.jpg" -rotate 90 -quality 92 "$work/upright.jpg"
echo "input strip: $("$convert" "$work/strip.jpg" -format '%[fx:mean.r*255] %[fx:mean.g*255] %[fx:mean.b*255]' info:)"

# run LABEL BIN_FOLDER NAME
run() {
    label=$1 folder=$2 name=$3
    start=$(date +%s%N)
    "$folder/vantorellEngine" "$work/$name.jpg" "$work/$name-$label.jpg" AUTOMATIC >/dev/null
    end=$(date +%s%N)
    means=$("$convert" "$work/$name-$label.jpg" -format '%[fx:mean.r*255] %[fx:mean.g*255] %[fx:mean.b*255]' info:)
    printf '%-9s %-8s %6d ms  means %s\n' "$label" "$name" $(((end - start) / 1000000)) "$means"
}

for name in strip upright; do run this "$bin" "$name"; done
if [ -n "$reference" ]; then
    for name in strip upright; do run reference "$reference" "$name"; done
fi
