#!/usr/bin/env bash
# Drives the real program under Xvfb as a user would: a click into the search box, a search
# typed on the keyboard and Enter, then the window's own close button. A search only reads:
# the store must list the same rows afterwards, and the program must end with exit code 0.
# Then the wall from the keyboard alone: the arrows move the selection, Enter plays (a player
# script records what it was given), Esc after a search goes back, F2 renames (Esc cancels,
# Enter commits) and Delete removes; cineshelf-cli list on the same data folder shows each
# effect, and Ctrl+Z brings the deleted film back.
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

if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null ||
    ! command -v openbox >/dev/null; then
    echo "skipped: needs xvfb-run, xdotool and openbox"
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
# The player: records the path it is asked to play.
cat > "$home/player.sh" <<PLAYER
#!/bin/sh
printf '%s\n' "\$1" >> "$home/played.txt"
PLAYER
chmod +x "$home/player.sh"
printf '[过滤]\n媒体库=%s\n[播放设置]\n播放器=%s\n[海报设置]\n排序=添加时间\n' "$home/films" "$home/player.sh" > "$home/设置.ini"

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

# Runs "$@" until it succeeds, and fails the script saying $1 when it never does. Every wait
# here ends on something the program does; the 30 s bound is there for a fault alone.
wait_for() {
    local what=$1
    shift
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    echo "$what" >&2
    exit 1
}

# Waits until three grabs of the wall in a row are alike: what the program was drawing (the
# listing, its overlay's fade, the posters) is drawn. The title bar is left out: the search
# box's cursor blinks.
wall_grab() {
    local bar=$((44 * ${QT_SCALE_FACTOR:-1}))
    "$bin/e2e_grab" "$1" "$X" "$((Y + bar))" "$WIDTH" "$((HEIGHT - bar))"
}
wall_alike() {
    wall_grab "$home/wall-next.png"
    if cmp -s "$home/wall-next.png" "$home/wall-last.png"; then
        alike=$((alike + 1))
    else
        alike=0
        mv "$home/wall-next.png" "$home/wall-last.png"
    fi
    [ "$alike" -ge 2 ]
}
wait_steady() {
    alike=0
    rm -f "$home/wall-last.png"
    wait_for "$1: the wall never came to rest" wall_alike
}

# Starts cineshelf in the background, sets wid, X, Y, WIDTH and HEIGHT of its window and waits
# for its first listing to be drawn.
start() {
    "$bin/cineshelf" "$@" &
    pid=$!
    pids+=("$pid")
    wid=$(timeout 30 xdotool search --sync --onlyvisible --name '^CineShelf$' | head -n1)
    [ -n "$wid" ] || { echo "the window did not appear" >&2; exit 1; }
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    wait_steady "the first listing"
    # Where it is now, should a window manager have placed it meanwhile.
    eval "$(xdotool getwindowgeometry --shell "$wid")"
}

# Waits for cineshelf to end; fails unless it ended with exit code 0.
ended() { ! kill -0 "$pid" 2>/dev/null; }
expect_clean_exit() {
    wait_for "$1: the window's close button did not end the program" ended
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || { echo "$1: cineshelf exited with $status" >&2; exit 1; }
}

grab() { "$bin/e2e_grab" "$shots/$1" "$X" "$Y" "$WIDTH" "$HEIGHT"; }

png_width() { od -An -tu1 -j16 -N4 "$1" | awk '{ print $1 * 16777216 + $2 * 65536 + $3 * 256 + $4 }'; }

# At scale 1 the title bar is 44 pixels high, the search box spans 460 to 280 pixels from the
# window's right edge and the close button is the last one on the right, 30 pixels wide.
wall_changed() { wall_grab "$home/wall-now.png" && ! cmp -s "$home/wall-now.png" "$1"; }

start
grab keyboard-1-start.png
wall_grab "$home/wall-start.png"
# The click and the keys reach the program in the order they are sent.
xdotool mousemove $((X + WIDTH - 370)) $((Y + 22)) click 1
xdotool type --delay 40 "Golden"
xdotool key Return
wait_for "the typed search changed nothing on the wall" wall_changed "$home/wall-start.png"
wait_steady "the search's results"
grab keyboard-2-search.png
xdotool mousemove $((X + WIDTH - 25)) $((Y + 22)) click 1
expect_clean_exit "scale 1"
after=$(rows)
if [ "$before" != "$after" ]; then
    echo "the store changed during a search:" >&2
    diff <(printf '%s\n' "$before") <(printf '%s\n' "$after") >&2 || true
    exit 1
fi

# The wall from the keyboard. The listing shows the films in the order they were added (the
# sort the settings file above asks for: a rename must not move them) and selects
# the first; column counts do not matter here, only left and right.
path_at() { rows | sed -n "$1p" | cut -f1; }
title_of() { rows | awk -F'\t' -v p="$1" '$1 == p { print $2 }'; }
# Waits for the player to have been given a line count of $1.
played_count() { [ -f "$home/played.txt" ] && wc -l < "$home/played.txt" || echo 0; }
played_at_least() { [ "$(played_count)" -ge "$1" ]; }
wait_played() { wait_for "the player was not started $1 times" played_at_least "$1"; }
# Keys reach the program in the order they are sent; a check after them waits for their effect.
key() { xdotool key "$@"; }
title_is() { [ "$(title_of "$1")" = "$2" ]; }
path_at_is() { [ "$(path_at "$1")" = "$2" ]; }
not_listed() { ! rows | cut -f1 | grep -qxF "$1"; }
second=$(path_at 2)
third=$(path_at 3)
start
# A click on the wall's empty space below the posters: the keyboard belongs to the wall.
xdotool mousemove $((X + WIDTH - 60)) $((Y + HEIGHT - 20)) click 1
key Right
key Return
wait_played 1
[ "$(sed -n 1p "$home/played.txt")" = "$second" ] || {
    echo "Enter played '$(sed -n 1p "$home/played.txt")', not the second film '$second'" >&2
    exit 1
}
key Right
key Left
key Return
wait_played 2
[ "$(sed -n 2p "$home/played.txt")" = "$second" ] || { echo "right, left did not come back" >&2; exit 1; }

# F2, typing and Esc: nothing is stored, and the next Enter plays the film again (once it has
# played, the Esc before it has been handled).
old_title=$(title_of "$second")
key F2
xdotool type --delay 40 "Cancelled Title"
key Escape
key Return
wait_played 3
[ "$(sed -n 3p "$home/played.txt")" = "$second" ] || { echo "Enter after Esc did not play" >&2; exit 1; }
[ "$(title_of "$second")" = "$old_title" ] || { echo "Esc stored the rename" >&2; exit 1; }
# F2, typing and Enter: the library row has the new title.
key F2
xdotool type --delay 40 "Renamed By Keys"
key Return
wait_for "the rename was not stored" title_is "$second" "Renamed By Keys"
grab keyboard-4-renamed.png

# A search typed into the box, then Esc while the box still has the focus: back to the
# library, where Delete removes the selected film (the second) from the library only.
wall_grab "$home/wall-library.png"
xdotool mousemove $((X + WIDTH - 370)) $((Y + 22)) click 1
xdotool type --delay 40 "Golden"
key Return
wait_for "the search showed no results" wall_changed "$home/wall-library.png"
wait_steady "the search's results"
wall_grab "$home/wall-results.png"
key Escape
wait_for "Esc did not go back to the library" wall_changed "$home/wall-results.png"
wait_steady "the library again"
key Right
key Delete
wait_for "Delete did not remove the second film" not_listed "$second"
after_delete=$(rows)
[ "$(printf '%s\n' "$after_delete" | wc -l)" -eq $((${#films[@]} - 1)) ] || {
    echo "Delete removed more than one film" >&2
    exit 1
}
[ -f "$second" ] || { echo "Delete removed the video file" >&2; exit 1; }
# The film that moved into its place is selected: Enter plays the third.
key Return
wait_played 4
[ "$(sed -n 4p "$home/played.txt")" = "$third" ] || {
    echo "after Delete Enter played '$(sed -n 4p "$home/played.txt")', not '$third'" >&2
    exit 1
}
grab keyboard-5-after-delete.png
# Ctrl+Z undoes the delete: the film is back in the library, in its old place.
key ctrl+z
wait_for "Ctrl+Z did not put the deleted film back in its place" path_at_is 2 "$second"
[ "$(rows | wc -l)" -eq "${#films[@]}" ] || { echo "Ctrl+Z brought back more than one" >&2; exit 1; }
grab keyboard-6-undone.png
xdotool mousemove $((X + WIDTH - 25)) $((Y + 22)) click 1
expect_clean_exit "keyboard"

# Under a window manager: no click first.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
pids+=("$wm")
wm_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window; }
wait_for "the window manager did not start" wm_up
start
key Right
key Return
wait_played 5
[ "$(sed -n 5p "$home/played.txt")" = "$second" ] || {
    echo "under a window manager Right, Enter played '$(sed -n 5p "$home/played.txt")'" >&2
    exit 1
}
key F2
xdotool type --delay 40 "Renamed Under A Manager"
key Return
wait_for "under a window manager the rename was not stored" \
    title_is "$second" "Renamed Under A Manager"
grab keyboard-7-window-manager.png
# Esc in the search box: the next Enter plays the selected film instead of searching.
xdotool mousemove $((X + WIDTH - 370)) $((Y + 22)) click 1
xdotool type --delay 40 "Silent"
key Escape
key Return
wait_played 6
[ "$(sed -n 6p "$home/played.txt")" = "$second" ] || {
    echo "after Esc in the search box Enter played '$(sed -n 6p "$home/played.txt")'" >&2
    exit 1
}
xdotool mousemove $((X + WIDTH - 25)) $((Y + 22)) click 1
expect_clean_exit "window manager"
kill "$wm" 2>/dev/null || true
wait "$wm" 2>/dev/null || true

# Twice the size: the same layout at doubled coordinates.
export QT_SCALE_FACTOR=2
start
grab keyboard-3-scale2.png
width=$(png_width "$shots/keyboard-3-scale2.png")
[ "$width" -ge 2400 ] || { echo "at scale 2 the window is $width pixels wide" >&2; exit 1; }
xdotool mousemove $((X + WIDTH - 50)) $((Y + 44)) click 1
expect_clean_exit "scale 2"

echo "search typed, store unchanged, the wall driven by keys with and without a window manager," \
    "closed cleanly at scale 1 and 2;" \
    "screenshots in $shots"
