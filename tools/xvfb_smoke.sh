#!/usr/bin/env bash
# Starts the desktop program on a virtual X display (a real X window, platform xcb), waits
# until its main dialog is on the screen, closes it with Escape as a user would and checks a
# clean exit 0 with the profile written. Also checks that --help and --version need no display at all.
# Then, without and under a window manager (openbox), that keys typed at once after a mnemonic
# that opens a modal window reach it, and under the window manager that the progress window of a
# running split gets the keys again after its stop question.
# Usage: tools/xvfb_smoke.sh <path-to-vrn>
set -euo pipefail
vrn=$(realpath "${1:?usage: tools/xvfb_smoke.sh <path-to-vrn>}")
for tool in xvfb-run xwininfo xprop xdotool openbox; do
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
work=$2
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

fail() {
    echo "xvfb_smoke: $*" >&2
    local window
    for window in $(xdotool search --all --pid "$pid" --onlyvisible --name . 2>/dev/null); do
        echo "xvfb_smoke: on the screen: $(xdotool getwindowname "$window")" >&2
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    exit 1
}
# Waits up to 10 s until a window of the program with the caption is on the screen (shown) or
# off it (gone).
wait_window() {
    local state=$1 caption=$2
    for _ in $(seq 1 100); do
        if xdotool search --all --pid "$pid" --onlyvisible --name "^$caption\$" >/dev/null 2>&1; then
            [ "$state" = shown ] && return 0
        else
            [ "$state" = gone ] && return 0
        fi
        sleep 0.1
    done
    return 1
}
# Waits up to 5 s until the window with the caption has the keyboard.
wait_focus() {
    local window
    window=$(xdotool search --all --pid "$pid" --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    for _ in $(seq 1 50); do
        [ -n "$window" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$window" ] && return 0
        sleep 0.1
    done
    return 1
}
# Esc until the program has ended, then its exit status. The keys go where the X server sends
# them, behind those typed before: a window focused from here could take the keyboard from a
# modal window that is just opening (its focus request then comes too late and is refused).
close_main() {
    for _ in $(seq 1 50); do
        kill -0 "$pid" 2>/dev/null || break
        xdotool key Escape
        sleep 0.2
    done
    kill -0 "$pid" 2>/dev/null && fail "$1: the program did not end on Escape"
    wait "$pid"
}
# In a UTF-8 locale: in C, Qt gives the X server Japanese captions as Latin-1 text (STRING),
# which xdotool cannot match.
start() {
    LC_ALL=C.UTF-8 XDG_CONFIG_HOME=$config QT_QPA_PLATFORM=xcb "$vrn" "$@" &
    pid=$!
    wait_window shown Morvella || fail "the main dialog did not appear"
    xdotool windowfocus --sync "$(xdotool search --all --pid "$pid" --onlyvisible --name '^Morvella$' |
        head -n 1)"
    wait_focus Morvella || fail "the main dialog did not get the keyboard"
}

# With no delay: alt+o opens 設定, alt+h turns its header box off and Enter is its OK; the X
# server sends the last two to the main dialog, below the new window. Esc then ends the program
# (or, where they were lost, closes 設定 unchanged).
keys_after_mnemonic() {
    config=$work/keys-$1
    mkdir -p "$config"
    start
    xdotool key --delay 0 alt+o alt+h Return
    close_main "$1" || fail "$1: vrn ended with $?"
    grep -q '^Header=0' "$config/VRN.INI" ||
        fail "$1: the keys typed right after alt+o did not reach 設定 (its header box is on)"
    echo "xvfb_smoke: $1: keys typed right after a mnemonic reach the modal window"
}
keys_after_mnemonic "no window manager"

# Openbox hands the keyboard back to a closed box's owner, as desktops do; its menu file is
# not needed (its complaint goes to the log).
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null' EXIT
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || {
    cat "$work/openbox.log" >&2
    echo "xvfb_smoke: the window manager did not start" >&2
    exit 1
}
keys_after_mnemonic "window manager"

# A split of 16,000 pieces of 4 KB, a few seconds' work that waits while a question is open.
config=$work/progress
mkdir -p "$config" "$work/pieces"
printf '[Option]\nCustomSize=4096\n' >"$config/VRN.INI"
truncate -s 64M "$work/big.bin"
start /S /5 "$work/big.bin" "$work/pieces"
xdotool key alt+t
wait_window shown 経過 || fail "the split did not start"
wait_focus 経過 || fail "the progress window did not get the keyboard"
xdotool key Escape
wait_window shown 確認 || fail "Esc in the progress window did not ask to stop"
# Qt's Japanese いいえ has no mnemonic; Esc is the box's way out, いいえ.
xdotool key Escape
wait_window gone 確認 || fail "Esc (いいえ) did not close the stop question"
# The window manager hands the keyboard to the box's owner, the disabled main dialog; the
# program gives it back to the progress window.
wait_focus 経過 || fail "the progress window did not get the keyboard back after the question"
xdotool key Escape
wait_window shown 確認 || fail "Esc after いいえ did not reach the progress window"
xdotool key Return  # はい, the default button
wait_window gone 経過 || fail "はい did not stop the split"
pieces=$(find "$work/pieces" -type f | wc -l)
[ "$pieces" -lt 16000 ] || fail "the split ran to its end ($pieces pieces)"
# The keyboard is moved away from the main dialog and back, as a click on it would: now and
# then, after a stop under openbox, Qt keeps the hidden progress window as its focus window
# although the X server gives the main dialog the keys (a fault of its own, not checked here).
main=$(xdotool search --all --pid "$pid" --onlyvisible --name '^Morvella$' | head -n 1)
xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ { print $4 }')" windowfocus --sync "$main"
close_main "after the stopped split" || fail "vrn ended with $? after the stopped split"
echo "xvfb_smoke: window manager: the progress window gets the keys again after its question"
SESSION

set +e
timeout 120 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/session.sh" "$vrn" "$work"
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
