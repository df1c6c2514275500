#!/usr/bin/env bash
# Sets up, builds and runs Sentrova on Debian 12.
#   ./build.sh run           install what is missing, build, start the program
#   ./build.sh test          install what is missing, build, run all tests (plain and under
#                            AddressSanitizer + UndefinedBehaviorSanitizer)
#   ./build.sh test-scalar   the same tests, plain, on a build whose block kernels all take
#                            their scalar walk (SENTROVA_FORCE_SCALAR), as without SSE2 and AVX2
#   ./build.sh fuzz [SECS]   build the fuzz targets with clang and run each for SECS seconds
#   ./build.sh bench [OPTS]  build and run the benchmark through the window on generated
#                            roadbooks, GPX files and hostile shapes (options: bench/bench.cpp)
#   ./build.sh package       build the Debian package build/sentrova_*.deb
#   ./build.sh screenshots   render the pages and the file picker into docs/ under a virtual X
#                            server
set -euo pipefail
cd "$(dirname "$0")"

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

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
    fontconfig libexpat1-dev libxxhash-dev)
# xvfb, openbox, xdotool and x11-utils run the program under a real X server (box_x11).
TEST_PACKAGES=("${BASE_PACKAGES[@]}" clang-format desktop-file-utils dpkg lintian rapidjson-dev
    xvfb openbox xdotool x11-utils)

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
    need "${TEST_PACKAGES[@]}"
    configure_and_build build
    (cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
    configure_and_build build-asan -DSENTROVA_SANITIZE=ON
    (cd build-asan && QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1 \
        UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ctest --output-on-failure -j "$JOBS")
    ;;
test-scalar)
    need "${TEST_PACKAGES[@]}"
    configure_and_build build-scalar -DSENTROVA_FORCE_SCALAR=ON
    (cd build-scalar && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
    ;;
fuzz)
    # Each target for SECS seconds on inputs of up to 1 MB. A 1 MB input takes at most a
    # fraction of a second under the sanitizers, so an input that takes longer than
    # FUZZ_TIMEOUT seconds is a finding: time that grows with the square of the size.
    secs=${2:-60}
    timeout=${FUZZ_TIMEOUT:-10}
    need "${BASE_PACKAGES[@]}" clang
    # The sanitizer and libFuzzer runtime of the clang that is installed.
    clang_major=$(clang --version | sed -n 's/.*clang version \([0-9][0-9]*\).*/\1/p' | head -n 1)
    need "libclang-rt-${clang_major}-dev"
    configure_and_build build-fuzz -DSENTROVA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
    passed=0
    for target in json gpx numbers; do
        # Work on a copy, so that the corpus in the repository only changes by hand.
        work=$(mktemp -d)
        cp fuzz/corpus/$target/* "$work"/
        echo "fuzz_$target: ${secs}s, inputs up to 1 MB, ${timeout}s per input"
        log="$work.log"
        dict=()
        [ -f "fuzz/$target.dict" ] && dict=(-dict="$PWD/fuzz/$target.dict")
        if ! (cd build-fuzz && ASAN_OPTIONS=detect_leaks=1 ./fuzz/fuzz_$target \
            -max_total_time="$secs" -timeout="$timeout" -rss_limit_mb=2048 -max_len=1048576 \
            "${dict[@]}" -print_final_stats=1 "$work" >"$log" 2>&1); then
            tail -n 40 "$log"
            echo "fuzz_$target found a failure; the input is in build-fuzz/" >&2
            echo "fuzz: $passed passed, 1 failed"
            exit 1
        fi
        # The run's figures, as far as this libFuzzer prints them.
        grep -E "^Done|stat::(average_exec_per_sec|peak_rss_mb|slowest_unit_time_sec)" "$log" || true
        rm -rf "$work" "$log"
        passed=$((passed + 1))
    done
    echo "fuzz: $passed passed, 0 failed"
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
    need "${BASE_PACKAGES[@]}" rapidjson-dev
    cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build-bench -j "$JOBS" --target sentrova_bench
    ./build-bench/sentrova_bench "${@:2}"
    ;;
*)
    echo "usage: $0 run | test | test-scalar | fuzz [SECONDS] | bench [OPTIONS] | package | screenshots" >&2
    exit 2
    ;;
esac
