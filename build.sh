#!/usr/bin/env bash
# Sets up, builds and runs Sentrova on Debian 12.
#   ./build.sh run           install what is missing, build, start the program
#   ./build.sh test          install what is missing, build, run all tests (plain and under
#                            AddressSanitizer + UndefinedBehaviorSanitizer)
#   ./build.sh fuzz [SECS]   build the fuzz targets with clang and run each for SECS seconds
#   ./build.sh bench         build and run the benchmark on generated roadbooks
#   ./build.sh package       build the Debian package build/sentrova_*.deb
#   ./build.sh screenshots   render the pages and the file picker into docs/ under a virtual X
#                            server
set -euo pipefail
cd "$(dirname "$0")"

JOBS=$(nproc 2>/dev/null || echo 2)

need() {
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

BASE_PACKAGES=(build-essential cmake qt6-base-dev qt6-qpa-plugins qt6-translations-l10n fonts-liberation
    fontconfig)

configure_and_build() { # dir, extra cmake args...
    local dir=$1
    shift
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

case "${1:-}" in
run)
    need "${BASE_PACKAGES[@]}"
    configure_and_build build
    exec ./build/sentrova
    ;;
test)
    need "${BASE_PACKAGES[@]}" clang-format desktop-file-utils dpkg lintian
    configure_and_build build
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
    configure_and_build build-asan -DSENTROVA_SANITIZE=ON
    (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$JOBS")
    ;;
fuzz)
    secs=${2:-60}
    need "${BASE_PACKAGES[@]}" clang libclang-rt-14-dev
    configure_and_build build-fuzz -DSENTROVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
    for target in json gpx numbers; do
        # Work on a copy, so that the corpus in the repository only changes by hand.
        work=$(mktemp -d)
        cp fuzz/corpus/$target/* "$work"/
        echo "fuzz_$target: ${secs}s"
        log="$work.log"
        dict=()
        [ -f "fuzz/$target.dict" ] && dict=(-dict="$PWD/fuzz/$target.dict")
        if ! (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 ./fuzz/fuzz_$target \
            -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
            "${dict[@]}" -print_final_stats=1 "$work" >"$log" 2>&1); then
            tail -n 40 "$log"
            echo "fuzz_$target found a failure; the input is in build-fuzz/" >&2
            exit 1
        fi
        grep -E "^Done|peak_rss" "$log"
        rm -rf "$work" "$log"
    done
    echo "fuzz: 3 passed, 0 failed"
    ;;
package)
    need "${BASE_PACKAGES[@]}" dpkg
    configure_and_build build
    (cd build && cpack -G DEB)
    ;;
screenshots)
    need "${BASE_PACKAGES[@]}" xvfb xauth
    exec tools/screenshots.sh
    ;;
bench)
    need "${BASE_PACKAGES[@]}"
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-bench -j "$JOBS" --target sentrova_bench
    ./build-bench/sentrova_bench "${@:2}"
    ;;
*)
    echo "usage: $0 run | test | fuzz [SECONDS] | bench [N ...] | package | screenshots" >&2
    exit 2
    ;;
esac
