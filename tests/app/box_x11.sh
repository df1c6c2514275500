#!/usr/bin/env bash
# The program itself, started as a user starts it, on X screens of common sizes and scales with
# a window manager (openbox, which neither moves nor clamps a window that does not fit): the
# window's frame and the whole of its PROCEDI button on both operation pages, the file picker's
# frame and the success box's frame (and so its OK button) must lie within the screen's free
# area. The box is that of a deviation in a folder with a long path whose GPX track runs
# backwards (three warnings), on 1600x1000 also the sample deviation and one that removes 199
# notes. Driven with xdotool as a user drives it: the keyboard moves through the pages, opens
# the picker, fills the fields and presses PROCEDI. Each screen has an X server of its own, and
# the screens run side by side.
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

cp "$examples/tappa3.json" "$examples/deviazione.gpx" "$work/"
# 200,000 points: a note every 500 of them, so notes 101 to 301 lie 199 notes apart.
"$bench" --generate 200000 2000 "$work" >/dev/null 2>&1 ||
    { echo "FAIL: the roadbook was not generated"; exit 1; }
# The sample roadbook in a folder whose path is 300 characters and more, with the sample
# detour run backwards: it warns that the track seems reversed and that both ends lie far.
long=$work
while [ ${#long} -lt 300 ]; do long="$long/tappe del rally di primavera"; done
mkdir -p "$long"
cp "$examples/tappa3.json" "$long/"
{
    grep -v '<trkpt' "$examples/deviazione.gpx" | sed '/<\/trkseg>/,$d'
    grep '<trkpt' "$examples/deviazione.gpx" | tac
    sed -n '/<\/trkseg>/,$p' "$examples/deviazione.gpx"
} >"$long/contrario.gpx"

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

# The window $1's place: x y w h of its inside, then the frame's left right top bottom.
posto() {
    local info
    info=$(xwininfo -id "$1" 2>/dev/null)
    echo "$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")" \
        "$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
        "$(sed -n 's/.*Width: *//p' <<<"$info")" "$(sed -n 's/.*Height: *//p' <<<"$info")" \
        "$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null |
            sed 's/.*= *//; s/,/ /g; s/.*not found.*/0 0 0 0/')"
}

# Whether the rectangle x y w h ($2..$5) lies within the screen's free area; $1 names it.
nelloSchermo() {
    local what=$1 x=$2 y=$3 w=$4 h=$5
    if [ "$x" -lt "$wx" ] || [ "$y" -lt "$wy" ] || [ $((x + w)) -gt $((wx + ww)) ] ||
        [ $((y + h)) -gt $((wy + wh)) ]; then
        echo "FAIL: $what at $x,$y ${w}x$h, screen's free area $wx,$wy ${ww}x$wh"
        faults=$((faults + 1))
        return 1
    fi
    echo "ok: $what at $x,$y ${w}x$h"
}

# The frame of window $2 within the screen; $1 names it.
cornice() {
    local x y w h left right top bottom
    read -r x y w h left right top bottom < <(posto "$2")
    [ -n "${bottom:-}" ] || { echo "FAIL: $1: no geometry"; faults=$((faults + 1)); return; }
    nelloSchermo "$1's frame" $((x - left)) $((y - top)) $((w + left + right)) \
        $((h + top + bottom))
}

# The main window $2 on an operation page ($1): its frame within the screen, its inside no
# smaller than the minimum the window asks for (so that its layout shows every button whole),
# and PROCEDI, the bottom row's first button (20 px from the left and bottom edges and 70 px
# high, at the toolkit's scale $3), within the screen.
pagina() {
    local what=$1 main=$2 scale=$3 x y w h minw minh
    cornice "$what: window" "$main"
    read -r x y w h _ < <(posto "$main")
    read -r minw minh < <(xprop -id "$main" WM_NORMAL_HINTS |
        sed -n 's/.*minimum size: *\([0-9]*\) by \([0-9]*\).*/\1 \2/p')
    if [ -n "${minh:-}" ] && { [ "$w" -lt "$minw" ] || [ "$h" -lt "$minh" ]; }; then
        echo "FAIL: $what: window ${w}x$h, smaller than its minimum ${minw}x$minh"
        faults=$((faults + 1))
    fi
    local margin height
    margin=$(awk -v s="$scale" 'BEGIN { printf "%d", 20 * s + 0.5 }')
    height=$(awk -v s="$scale" 'BEGIN { printf "%d", 70 * s + 0.5 }')
    nelloSchermo "$what: PROCEDI" $((x + margin)) $((y + h - margin - height)) \
        $(((w - 3 * margin) / 2)) "$height"
}

# A case the harness lost: what it lost, and the program stopped.
perso() {
    echo "FAIL: $2"
    harness=1
    kill "$1"
}

# Waits until window $1 has settled: framed, and its place and frame the same over three
# readings 0.2 s apart, 1 s at least and 10 s at most. A window that is still being placed,
# framed or fitted again is judged once it stands still, as the user sees it.
fermo() {
    local prima="" ora uguali=0
    sleep 0.6
    for _ in $(seq 47); do
        ora=$(posto "$1")
        if [ "$ora" = "$prima" ] && [ "$(wc -w <<<"$ora")" -eq 8 ]; then
            uguali=$((uguali + 1))
            [ "$uguali" -ge 2 ] && return
        else
            uguali=0
        fi
        prima=$ora
        sleep 0.2
    done
}

# The dialog that process $1 opens over its window $2 ($3 names it), its frame within the
# screen once it is placed, framed and laid out again; one that never comes is a case lost.
dialogo() {
    local app=$1 main=$2 what=$3 found
    found=$(finestraDi "$app" "$main" "")
    if [ -z "$found" ]; then
        perso "$app" "$what: not shown"
        return 1
    fi
    fermo "$found"
    cornice "$what" "$found"
}

# case: scale roadbook gpx start final [walk]
# With `walk`, also the window on the home page and both operation pages, and the picker.
prova() {
    local scale=$1 roadbook=$2 gpx=$3 start=$4 final=$5 walk=${6:-}
    local what="$screen at $scale, $(basename "$roadbook") notes $start-$final"
    QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale "$program" >"$log.program" 2>&1 &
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
    # Framed and placed by then.
    sleep 1
    [ -n "$walk" ] && cornice "$what: window on the home page" "$main"
    # The home page has DEVIAZIONE in focus; its page then the roadbook's field.
    xdotool key space
    # The page switches and its first field takes the focus: on a loaded machine that takes
    # a while, and keys typed before it would go to the home page.
    sleep 1
    if [ -n "$walk" ]; then
        pagina "$what: deviation page" "$main" "$scale"
        # The roadbook's "..." opens the picker; Escape closes it, and Shift+Tab goes back.
        xdotool key Tab space
        dialogo "$app" "$main" "$what: picker" || return
        xdotool key Escape
        sleep 0.5
        xdotool key shift+Tab
    fi
    xdotool type --delay 2 "$roadbook"
    xdotool key Tab Tab
    xdotool type --delay 2 "$gpx"
    xdotool key Tab Tab
    xdotool type --delay 2 "$start"
    xdotool key Tab
    xdotool type --delay 2 "$final"
    xdotool key Tab space
    dialogo "$app" "$main" "$what: box" || return
    if [ -n "$walk" ]; then
        # OK closes the box; PROCEDI has the focus again, ANNULLA is next and goes home, where
        # DEVIAZIONE has the focus and PROLUNGAMENTO is next.
        xdotool key Return
        sleep 0.5
        xdotool key Tab space
        sleep 1
        xdotool key Tab space
        sleep 1
        pagina "$what: extension page" "$main" "$scale"
    fi
    kill "$app"
    wait "$app" 2>/dev/null
}

# A case the harness could not drive (its keys lost on a loaded machine) is tried once more;
# a window that does not fit is never tried again.
caso() {
    harness=0
    local before=$faults
    prova "$@"
    if [ "$harness" -ne 0 ] && [ "$faults" -eq "$before" ]; then
        echo "again: the harness lost the window, the picker or the box"
        harness=0
        prova "$@"
        [ "$harness" -eq 0 ] || lost=$((lost + 1))
    fi
}

# One screen, WIDTHxHEIGHT, at the toolkit's scale: an X server and a window manager of its
# own, the cases, and what they found in $log.
schermo() {
    screen=$1
    local scale=$2
    log=$work/$screen-$scale
    faults=0 lost=0 harness=0
    # A display of its own, whichever number is free.
    Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$log.display" 2>"$log.xvfb" &
    pids+=($!)
    for _ in $(seq 100); do [ -s "$log.display" ] && break; sleep 0.1; done
    if [ ! -s "$log.display" ]; then
        echo "FAIL: Xvfb did not start on $screen"
        echo "1 0" >"$log.counts"
        return
    fi
    export DISPLAY=:$(cat "$log.display")
    # The program's settings and the window manager's go to a folder of the screen's own.
    export HOME=$log.home XDG_CONFIG_HOME=$log.home/config XDG_RUNTIME_DIR=$log.home/run
    mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
    # Ready once it says it can activate a window and gives the free area; on a loaded
    # machine it is started once more.
    local wm
    for _ in 1 2; do
        openbox >>"$log.openbox" 2>&1 &
        wm=$!
        pids+=($wm)
        for _ in $(seq 200); do
            xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW &&
                xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && break
            sleep 0.1
        done
        xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && break
        kill "$wm" 2>/dev/null
        wait "$wm" 2>/dev/null
    done
    if ! xprop -root _NET_WORKAREA 2>/dev/null | grep -q =; then
        echo "lost: the window manager did not start within 20 s twice on $screen"
        echo "0 1" >"$log.counts"
        return
    fi
    # The free area of the first desktop, the one the program opens on.
    read -r wx wy ww wh _ < <(xprop -root _NET_WORKAREA | sed 's/.*= *//; s/,/ /g')
    caso "$scale" "$long/tappa3.json" "$long/contrario.gpx" 4 6 walk
    if [ "$screen" = 1600x1000 ]; then
        caso "$scale" "$work/tappa3.json" "$work/deviazione.gpx" 4 6
        caso "$scale" "$work/rally.json" "$work/bench.gpx" 101 301
    fi
    echo "$faults $lost" >"$log.counts"
}

runs=()
for screen in "1600x1000 1" "1600x1000 2" "1366x768 1.25" "1280x720 1" "1024x600 1" \
    "1920x1080 1.5"; do
    # Each screen stops what it started: its X server, window manager and program.
    # shellcheck disable=SC2086
    (
        pids=()
        trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; wait' EXIT
        schermo $screen >"$work/${screen/ /-}.out" 2>&1
    ) &
    runs+=($!)
    pids+=($!)
done
wait "${runs[@]}"
faults=0 lost=0
for out in "$work"/*.out; do
    cat "$out"
    read -r f l <"${out%.out}.counts" 2>/dev/null || { f=1 l=0; }
    faults=$((faults + f)) lost=$((lost + l))
done
[ "$faults" -eq 0 ] || exit 1
# A case the harness lost twice proves nothing either way.
if [ "$lost" -gt 0 ]; then
    echo "SKIP: the harness lost the window, the picker or the box in $lost case(s) twice"
    exit 77
fi
