#!/usr/bin/env bash
# Starts the desktop program on a virtual X display (a real X window, platform xcb), waits
# until its main dialog is on the screen, closes it with Escape as a user would and checks a
# clean exit 0 with the profile written. Also checks that --help and --version need no display at all.
# Usage: tools/xvfb_smoke.sh <path-to-vrn>
set -euo pipefail
vrn=$(realpath "${1:?usage: tools/xvfb_smoke.sh <path-to-vrn>}")
for tool in xvfb-run xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "xvfb_smoke: $tool is missing (tools/deps.sh)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"

env -u DISPLAY -u WAYLAND_DISPLAY "$vrn" --version | grep -q "Morvella Version 1.41"
env -u DISPLAY -u WAYLAND_DISPLAY "$vrn" --help | grep -q "\[File\] \[Folder\]"

cat >"$work/session.sh" <<'SESSION'
set -u
vrn=$1
# xwininfo prints window names in the locale's charset and gives up on Japanese ones in the
# C locale; C.UTF-8 is built into every glibc. The program itself runs in the caller's locale.
QT_QPA_PLATFORM=xcb "$vrn" &
pid=$!
shown=0
for _ in $(seq 1 200); do
    if LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -q '"Morvella"'; then
        shown=1
        break
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
if [ "$shown" -ne 1 ]; then
    echo "xvfb_smoke: the main dialog did not appear" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
fi
echo "xvfb_smoke: main dialog shown"
# There is no window manager: give the dialog the focus, then press Escape (its Cancel) until
# the program has ended; a key pressed before the window takes input is lost, not harmful.
for _ in $(seq 1 50); do
    kill -0 "$pid" 2>/dev/null || break
    for window in $(xdotool search --pid "$pid" --name '^Morvella$' 2>/dev/null); do
        xdotool windowfocus --sync "$window" key Escape 2>/dev/null
    done
    sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
    echo "xvfb_smoke: the main dialog did not close on Escape" >&2
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
fi
wait "$pid"
rc=$?
[ "$rc" -eq 0 ] || exit "$rc"

# Captions stand as the dialogs give them, with nothing appended by the window system.
# "/?" is quoted: bare, the shell expands it to any one-letter entry of / (a folder /b).
QT_QPA_PLATFORM=xcb "$vrn" "/?" &
pid=$!
titles=""
for _ in $(seq 1 200); do
    titles=$(LC_ALL=C.UTF-8 xwininfo -root -tree 2>/dev/null | grep -o '"[^"]*": ("vrn"' || true)
    [ -n "$titles" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
if ! printf '%s\n' "$titles" | grep -qx '"ｺﾏﾝﾄﾞ説明": ("vrn"'; then
    echo "xvfb_smoke: the command help caption reads: ${titles:-nothing}" >&2
    exit 1
fi
echo "xvfb_smoke: command help caption exact"
SESSION

set +e
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$vrn"
rc=$?
set -e
if [ "$rc" -ne 0 ]; then
    echo "xvfb_smoke: vrn ended with $rc" >&2
    exit 1
fi
if ! grep -q '^\[Option\]' "$XDG_CONFIG_HOME/VRN.INI"; then
    echo "xvfb_smoke: the options were not written at the end" >&2
    exit 1
fi
echo "xvfb_smoke: clean exit"
