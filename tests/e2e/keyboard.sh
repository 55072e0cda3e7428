#!/usr/bin/env bash
# Drives the real program under Xvfb as a user would: a click into the search box, a search
# typed on the keyboard and Enter, then the window's own close button. A search only reads:
# the store must list the same rows afterwards, and the program must end with exit code 0.
# A second run at QT_SCALE_FACTOR=2 must come up, close by its button at the doubled
# position and give a screenshot of twice the size (check the pictures by eye: SVG icons
# stay sharp, nothing overlaps).
#   keyboard.sh BUILD_BIN_DIR IMAGES_DIR [SHOTS_DIR]
# IMAGES_DIR holds the real-world test pictures used as posters (films go without posters when
# it is missing). Screenshots go to SHOTS_DIR (default BUILD_BIN_DIR/../e2e-shots).
# Exit 77: skipped.
set -euo pipefail
bin=$(cd "$1" && pwd)
images=$2
shots=${3:-$bin/../e2e-shots}

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
    echo "skipped: needs xvfb-run and xdotool"
    exit 77
fi
if [ "${CINESHELF_E2E_DISPLAY:-}" != 1 ]; then
    # One virtual screen large enough for the window at twice its size.
    export CINESHELF_E2E_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 2700x1700x24" "$0" "$bin" "$images" "$shots"
fi

home=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$shots"
rm -f "$shots"/keyboard-*.png

# A small library of titled, dated films with posters.
films=("Golden Harbor|2001-03-04" "Golden Letter|2003-01-15" "Silent River|1999-05-07"
       "Iron Garden|1975-09-17" "北方的灯塔|1988-12-01" "桜の庭|1993-01-09"
       "Electric Summer|2015-11-22" "Hollow Station|2010-02-02")
posters=(tmm-dummy-poster.jpg pillow-hopper.jpg pillow-orientation_rectangle.jpg
         pillow-pil_sample_cmyk.jpg pillow-hopper_orientation_6.jpg)
i=0
for film in "${films[@]}"; do
    title=${film%|*}
    folder="$home/films/$title"
    mkdir -p "$folder"
    : > "$folder/$title.mkv"
    poster=$images/${posters[i % ${#posters[@]}]}
    if [ -f "$poster" ]; then cp "$poster" "$folder/$title-poster.jpg"; fi
    cat > "$folder/$title.nfo" <<NFO
<?xml version="1.0" encoding="utf-8"?>
<movie><title>$title</title><premiered>${film#*|}</premiered><runtime>$((90 + i))</runtime>
<genre>剧情</genre><actor><name>Actor $i</name></actor><plot>Plot of $title.</plot></movie>
NFO
    i=$((i + 1))
done
printf '[过滤]\n媒体库=%s\n' "$home/films" > "$home/设置.ini"

export CINESHELF_HOME=$home QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR=$home
unset QT_SCALE_FACTOR
# With the probe, so the start-up probe of the window finds nothing left to fill in.
"$bin/cineshelf-cli" scan > /dev/null
rows() { "$bin/cineshelf-cli" list | sed '$d'; }  # the last line is the timing
before=$(rows)
[ "$(printf '%s\n' "$before" | wc -l)" -eq "${#films[@]}" ] || {
    echo "the scan stored $(printf '%s\n' "$before" | wc -l) films, not ${#films[@]}" >&2
    exit 1
}

# Starts cineshelf in the background and sets wid, X, Y, WIDTH and HEIGHT of its window.
start() {
    "$bin/cineshelf" "$@" &
    pid=$!
    pids+=("$pid")
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^CineShelf$' | head -n1)
    [ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
    sleep 1.5  # the first listing and the posters
    eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# Waits up to 10 s for cineshelf to end; fails unless it ended with exit code 0.
expect_clean_exit() {
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        echo "$1: the window's close button did not end the program" >&2
        exit 1
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "$1: cineshelf exited with $status" >&2; exit 1; }
}

grab() { "$bin/e2e_grab" "$shots/$1" "$X" "$Y" "$WIDTH" "$HEIGHT"; }

png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }

# At scale 1 the title bar is 44 pixels high, the search box spans 460 to 280 pixels from the
# window's right edge and the close button is the last one on the right, 30 pixels wide.
start
grab keyboard-1-start.png
xdotool mousemove $((X + WIDTH - 370)) $((Y + 22)) click 1
sleep 0.3
xdotool type --delay 40 "Golden"
xdotool key Return
sleep 1
grab keyboard-2-search.png
if cmp -s "$shots/keyboard-1-start.png" "$shots/keyboard-2-search.png"; then
    echo "the typed search changed nothing on the screen" >&2
    exit 1
fi
xdotool mousemove $((X + WIDTH - 25)) $((Y + 22)) click 1
expect_clean_exit "scale 1"
after=$(rows)
if [ "$before" != "$after" ]; then
    echo "the store changed during a search:" >&2
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
    exit 1
fi

# Twice the size: the same layout at doubled coordinates.
export QT_SCALE_FACTOR=2
start
grab keyboard-3-scale2.png
width=$(png_width "$shots/keyboard-3-scale2.png")
[ "$width" -ge 2400 ] || { echo "at scale 2 the window is $width pixels wide" >&2; exit 1; }
xdotool mousemove $((X + WIDTH - 50)) $((Y + 44)) click 1
expect_clean_exit "scale 2"

echo "search typed, store unchanged, closed cleanly at scale 1 and 2; screenshots in $shots"
