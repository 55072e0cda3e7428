#!/usr/bin/env bash
# Starts the real program under Xvfb on a small generated library, waits for the window,
# saves a screenshot into the build folder, closes the window and checks the exit code.
#   smoke.sh BUILD_BIN_DIR
# Exit 77: skipped (no xvfb-run).
set -euo pipefail
bin=$1
if ! command -v xvfb-run >/dev/null; then
    echo "skipped: needs xvfb-run"
    exit 77
fi
export QT_QPA_PLATFORM=xcb  # the real X client, not the offscreen one the unit tests use
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

mkdir -p "$home/films/Alien" "$home/films/其他"
: > "$home/films/Alien/Alien.mkv"
cat > "$home/films/Alien/Alien.nfo" <<'NFO'
<?xml version="1.0" encoding="utf-8"?>
<movie><title>异形</title><premiered>1979-05-25</premiered><runtime>117</runtime>
<genre>科幻</genre><actor><name>Sigourney Weaver</name></actor><plot>太空货船收到求救信号。</plot></movie>
NFO
: > "$home/films/其他/Film.2019.mp4"
printf '[过滤]\n媒体库=%s\n' "$home/films" > "$home/设置.ini"

CINESHELF_HOME=$home "$bin/cineshelf-cli" scan --no-probe > /dev/null

shot="$bin/../e2e-smoke.png"
rm -f "$shot"
status=0
CINESHELF_HOME=$home timeout 60 xvfb-run -a -s "-screen 0 1400x900x24" \
    "$bin/cineshelf" --screenshot "$shot" --screenshot-delay 1500 || status=$?
if [ "$status" -ne 0 ]; then
    echo "cineshelf exited with $status" >&2
    exit 1
fi
if [ ! -s "$shot" ]; then
    echo "no screenshot was saved" >&2
    exit 1
fi
echo "window came up and closed cleanly; screenshot: $shot"
