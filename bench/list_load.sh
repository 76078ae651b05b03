#!/bin/bash
# The editor started with a to-do list of large photos, on a private X
# server: how long after the start the window appears, its frame and status
# are up (the list is in and the first photo opening), the first photo is
# processed, and every thumbnail is read; then the same photo alone, for the
# time its processing takes without the list. Milliseconds since the start,
# polled every 20 ms through the state file the editor writes for tests.
#
# Usage: bench/list_load.sh [BUILD_FOLDER]   (default: build)
# Environment: COUNT photos in the list (default 12), FORMAT png or jpg
# (default png), SIZE (default 6000x4000). The list holds hard links to one
# photo: each name is read on its own.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../build}" && pwd)
bin="$build/bin"
count=${COUNT:-12}
format=${FORMAT:-png}
size=${SIZE:-6000x4000}
for program in glimora convert; do
    [ -x "$bin/$program" ] || { echo "missing $bin/$program: build first" >&2; exit 1; }
done
for tool in /usr/bin/Xvfb /usr/bin/xdotool; do
    [ -x "$tool" ] || { echo "missing $tool" >&2; exit 1; }
done

work=$(mktemp -d)
xvfb=
cleanup() {
    [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

"$bin/convert" -seed 7 -size 600x400 plasma:fractal -blur 0x2 -resize "$size!" \
    -attenuate 0.3 +noise Gaussian -quality 92 "$work/p00.$format"
photos=("$work/p00.$format")
for i in $(seq 1 $((count - 1))); do
    name=$(printf "$work/p%02d.$format" "$i")
    ln "$work/p00.$format" "$name"
    photos+=("$name")
done
echo "photos: $count x $size $format, $(du -h "$work/p00.$format" | cut -f1) each"

exec 5>"$work/display"
/usr/bin/Xvfb -displayfd 5 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -1 "$work/display")"

now() { date +%s%N; }
# state FIELD: the field's text in the state file ("" before it exists).
state() { sed -n "s/^ *\"$1\": \([^,]*\),\{0,1\}$/\1/p" "$work/state.json" 2>/dev/null | head -1; }

# run LABEL PHOTOS...: one start of the editor, timed.
run() {
    local label=$1; shift
    rm -rf "$work/config" "$work/state.json"
    local start window= frame= first= thumbs=
    start=$(now)
    XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb GLIMORA_TEST_STATE="$work/state.json" \
        "$bin/glimora" "$@" >/dev/null 2>&1 &
    local editor=$!
    while [ -z "$thumbs" ] || [ -z "$first" ]; do
        local t=$(( ($(now) - start) / 1000000 ))
        [ $t -gt 300000 ] && { echo "$label: no result after 300 s" >&2; break; }
        [ -z "$window" ] && /usr/bin/xdotool search --name "GLIMORA PRO" >/dev/null 2>&1 && window=$t
        [ -z "$frame" ] && [ "$(state activated)" = true ] && frame=$t
        [ -z "$first" ] && [ "$(state processRuns)" != "" ] && [ "$(state processRuns)" -ge 1 ] && first=$t
        [ -z "$thumbs" ] && [ "$(state thumbnailsLoading)" = false ] && thumbs=$t
        sleep 0.02
    done
    kill -TERM "$editor" 2>/dev/null
    wait "$editor" 2>/dev/null || true
    echo "$label: window $window  frame-and-status $frame  first-photo $first  all-thumbnails $thumbs"
}

run list "${photos[@]}"
run alone "${photos[0]}"
