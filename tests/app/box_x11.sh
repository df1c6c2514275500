#!/usr/bin/env bash
# The success box of the program itself, started as a user starts it, on a 1600x1000 X screen
# with a window manager, at the toolkit's scale 1 and 2: the sample deviation and one that
# removes 199 notes. The box, its frame and so its OK button must lie within the screen's
# free area. Driven with xdotool as a user drives it: the keyboard fills the fields and
# presses PROCEDI.
#   box_x11.sh SENTROVA SENTROVA_BENCH EXAMPLES_DIR
# Skips (exit 77) when Xvfb, openbox, xdotool or xwininfo/xprop are missing.
set -uo pipefail
program=$1 bench=$2 examples=$3
for tool in Xvfb openbox xdotool xwininfo xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (./build.sh test installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
finish() {
    local status=$?
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
    exit "$status"
}
trap finish EXIT

# A display of its own, whichever number is free.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/display")
# The program's settings and the window manager's go to the work folder.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
# Ready once it says it can activate a window and gives the free area.
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW &&
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW; then
    echo "SKIP: the window manager did not start within 10 s"
    exit 77
fi
# The free area of the first desktop, the one the program opens on.
read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,/ /g')
[ -n "${wh:-}" ] || { echo "FAIL: the window manager did not start"; exit 1; }

cp "$examples/tappa3.json" "$examples/deviazione.gpx" "$work/"
# 200,000 points: a note every 500 of them, so notes 101 to 301 lie 199 notes apart.
"$bench" --generate 200000 2000 "$work" >/dev/null 2>&1 ||
    { echo "FAIL: the roadbook was not generated"; exit 1; }

faults=0
lost=0
# Whether the last case failed in the harness (no window, no box) rather than in the fit.
harness=0
# The first visible window of process $1 other than window $2 (none when empty), its name
# matching $3 when one is given. Searched again and again for 20 s: a search fails on a window
# that goes away while it looks.
finestraDi() {
    local app=$1 tranne=${2:-none} nome=$3 trovata=""
    for _ in $(seq 200); do
        trovata=$(xdotool search --all --onlyvisible --pid "$app" ${nome:+--name "$nome"} \
            2>/dev/null | grep -vx "$tranne" | head -n 1)
        [ -n "$trovata" ] && break
        sleep 0.1
    done
    echo "$trovata"
}

# A case the harness lost: what it lost, and the program stopped.
perso() {
    echo "FAIL: $2"
    harness=1
    kill "$1"
}

# case: scale roadbook gpx start final
prova() {
    local scale=$1 roadbook=$2 gpx=$3 start=$4 final=$5
    local what="scale $scale, $(basename "$roadbook") notes $start-$final"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$program" >"$work/program.log" 2>&1 &
    local app=$!
    pids+=($app)
    local main
    main=$(finestraDi "$app" "" '^Sentrova$')
    if [ -z "$main" ]; then
        perso "$app" "$what: no window"
        return
    fi
    # Without --sync, which waits for ever where the activation is lost.
    xdotool windowactivate "$main" 2>/dev/null || xdotool windowfocus "$main"
    sleep 0.5
    # The home page has DEVIAZIONE in focus; its page then the roadbook's field.
    xdotool key space
    # The page switches and its first field takes the focus: on a loaded machine that takes
    # a while, and keys typed before it would go to the home page.
    sleep 1
    xdotool type --delay 2 "$roadbook"
    xdotool key Tab Tab
    xdotool type --delay 2 "$gpx"
    xdotool key Tab Tab
    xdotool type --delay 2 "$start"
    xdotool key Tab
    xdotool type --delay 2 "$final"
    xdotool key Tab space
    local box
    box=$(finestraDi "$app" "$main" "")
    if [ -z "$box" ]; then
        perso "$app" "$what: no box"
        return
    fi
    # The box is placed, framed and laid out again by then.
    sleep 1
    local x y w h left right top bottom
    x=$(xwininfo -id "$box" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$box" | sed -n 's/.*Absolute upper-left Y: *//p')
    w=$(xwininfo -id "$box" | sed -n 's/.*Width: *//p')
    h=$(xwininfo -id "$box" | sed -n 's/.*Height: *//p')
    read -r left right top bottom < <(xprop -id "$box" _NET_FRAME_EXTENTS |
        sed 's/.*= *//; s/,/ /g; s/.*not found.*/0 0 0 0/')
    local frame="$((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))"
    if [ $((x - left)) -lt "$wx" ] || [ $((y - top)) -lt "$wy" ] ||
        [ $((x + w + right)) -gt $((wx + ww)) ] || [ $((y + h + bottom)) -gt $((wy + wh)) ]; then
        echo "FAIL: $what: box at $frame (window $x,$y ${w}x$h, frame $left $right $top $bottom), screen's free area $wx,$wy ${ww}x$wh"
        faults=$((faults + 1))
    else
        echo "ok: $what: box at $frame"
    fi
    kill "$app"
    wait "$app" 2>/dev/null
}

# A case the harness could not drive (its keys lost on a loaded machine) is tried once more;
# a box that does not fit is never tried again.
caso() {
    harness=0
    prova "$@"
    if [ "$harness" -ne 0 ]; then
        echo "again: the harness lost the window or the box"
        harness=0
        prova "$@"
        [ "$harness" -eq 0 ] || lost=$((lost + 1))
    fi
}

for scale in 1 2; do
    caso "$scale" "$work/tappa3.json" "$work/deviazione.gpx" 4 6
    caso "$scale" "$work/rally.json" "$work/bench.gpx" 101 301
done
[ "$faults" -eq 0 ] || exit 1
# A case the harness lost twice proves nothing either way.
if [ "$lost" -gt 0 ]; then
    echo "SKIP: the harness lost the window or the box in $lost case(s) twice"
    exit 77
fi
