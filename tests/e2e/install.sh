#!/usr/bin/env bash
# Installs the build into a temporary prefix owned by root and uses the installed copy as a
# user who cannot write there (nobody): its settings and library must land in the XDG data
# folder, it must find its pictures under share/cineshelf, and its window must come up.
# Root running the installed copy must not write into the prefix either.
#   install.sh BUILD_DIR IMAGES_DIR [SHOTS_DIR]
# IMAGES_DIR holds the real-world test pictures used as posters (none when it is missing).
# Exit 77: skipped (another user is needed, so only root can run it).
set -euo pipefail
build=$(cd "$1" && pwd)
images=$2
shots=${3:-$build/e2e-shots}

if [ "$(id -u)" -ne 0 ] || ! command -v setpriv >/dev/null || ! id nobody >/dev/null 2>&1; then
    echo "skipped: needs root, setpriv and the user nobody"
    exit 77
fi
fail() { echo "$*" >&2; exit 1; }

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
prefix=$root/usr
cmake --install "$build" --prefix "$prefix" > /dev/null
chmod -R u=rwX,go=rX "$prefix"

for file in bin/cineshelf bin/cineshelf-cli share/cineshelf/Resource/Resource.rdb \
            share/applications/cineshelf.desktop share/icons/hicolor/scalable/apps/cineshelf.svg; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ ! -e "$prefix/bin/Resource" ] || fail "the resource archive was installed beside the programs"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/cineshelf.desktop" ||
        fail "the desktop file is not valid"
fi

user_home=$root/home
mkdir -p "$user_home" "$root/root-home"
chown nobody:"$(id -gn nobody)" "$user_home"
# A clean environment but for the sanitizer options of a sanitizer build.
base_env=(PATH=/usr/bin:/bin LANG=C.UTF-8)
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS TSAN_OPTIONS; do
    if [ -n "${!name:-}" ]; then base_env+=("$name=${!name}"); fi
done
# Runs a command as nobody; leading NAME=VALUE arguments are added to its environment.
as_user() {
    setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups \
        env -i HOME="$user_home" "${base_env[@]}" "$@"
}
as_root() { env -i HOME="$root/root-home" "${base_env[@]}" "$@"; }
data_folder() { sed -n 's/.*"dataFolder": *"\([^"]*\)".*/\1/p'; }

stamp=$root/installed
# Dated on the clock instead of waited for: every installed file is older than the stamp,
# and anything written from now on is newer, even on a file system counting whole seconds.
now=$(date +%s)
find "$prefix" -exec touch -h -d "@$((now - 10))" {} +
touch -d "@$((now - 5))" "$stamp"

cli=$prefix/bin/cineshelf-cli
xdg=$user_home/.local/share/cineshelf
[ "$(as_user "$cli" --json settings | data_folder)" = "$xdg" ] || fail "nobody's data folder is not $xdg"
[ -d "$xdg" ] && [ "$(stat -c %U "$xdg")" = nobody ] || fail "$xdg was not created for nobody"
as_user "$cli" settings | head -n1 | grep -qx "数据文件夹: $xdg" || fail "settings does not name $xdg"
[ "$(as_user XDG_DATA_HOME="$user_home/xdg" "$cli" --json settings | data_folder)" = \
  "$user_home/xdg/cineshelf" ] || fail "XDG_DATA_HOME was not followed"
[ "$(as_user XDG_DATA_HOME=relative "$cli" --json settings | data_folder)" = "$xdg" ] ||
    fail "a relative XDG_DATA_HOME was not ignored"
[ "$(as_user CINESHELF_HOME="$user_home/own" "$cli" --json settings | data_folder)" = \
  "$user_home/own" ] || fail "CINESHELF_HOME was not followed"
# Root can write into the prefix; an installed copy still keeps the data out of it.
[ "$(as_root "$cli" --json settings | data_folder)" = "$root/root-home/.local/share/cineshelf" ] ||
    fail "root's data folder is not in root's home"

# A scan by nobody stores the films and their thumbnails in the XDG folder.
for title in Alien Heat 千与千寻; do
    mkdir -p "$root/films/$title"
    : > "$root/films/$title/$title.mkv"
    if [ -f "$images/tmm-dummy-poster.jpg" ]; then
        cp "$images/tmm-dummy-poster.jpg" "$root/films/$title/$title-poster.jpg"
    fi
done
chmod -R a+rX "$root/films"
as_user sh -c "printf '[过滤]\n媒体库=%s\n' '$root/films' > '$xdg/设置.ini'"
as_user "$cli" scan --no-probe > /dev/null
[ -f "$xdg/Data/Video.db" ] || fail "the store is not in $xdg/Data"
films=$(as_user "$cli" list | sed '$d' | wc -l)
[ "$films" -eq 3 ] || fail "the installed copy lists $films films, not 3"
if [ -f "$images/tmm-dummy-poster.jpg" ]; then
    thumbs=$(find "$xdg/Data/海报" -name '*.jpg' | wc -l)
    [ "$thumbs" -eq 3 ] || fail "$thumbs thumbnails in $xdg/Data/海报, not 3"
fi

# The window comes up from the installed copy and finds its pictures under share/.
if command -v xvfb-run >/dev/null; then
    status=0
    as_user mkdir -m 700 "$user_home/runtime"
    as_user XDG_RUNTIME_DIR="$user_home/runtime" timeout 60 xvfb-run -a -s "-screen 0 1400x900x24" \
        "$prefix/bin/cineshelf" --screenshot "$user_home/installed.png" --screenshot-delay 1500 ||
        status=$?
    [ "$status" -eq 0 ] || fail "the installed cineshelf exited with $status"
    [ -s "$user_home/installed.png" ] || fail "the installed cineshelf saved no screenshot"
    mkdir -p "$shots"
    cp "$user_home/installed.png" "$shots/install.png"
fi

written=$(find "$prefix" -newer "$stamp")
[ -z "$written" ] || fail "written into the prefix: $written"
echo "installed copy: data in the XDG folder, pictures from share/cineshelf, prefix untouched"
