#!/usr/bin/env bash
# Renders the three pages of the window at 640x700, the roadbook picker and the success box of
# the sample deviation into docs/*.png,
# under a virtual X server when xvfb-run is there (as on a desktop), offscreen otherwise.
# The picker opens in a copy of examples/, so it shows the sample roadbook.
# Run it again after changing the window to refresh the pictures in the README.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target sentrova_screenshots
docs=$PWD/docs
tool=$PWD/build/sentrova_screenshots
# The picker shows the folder of the README's walk through the samples.
work=/tmp/sentrova-prova
rm -rf "$work"
mkdir -p "$work"
cp examples/* "$work"/
cd "$work"
if command -v xvfb-run >/dev/null; then
    QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$tool" "$docs"
else
    QT_QPA_PLATFORM=offscreen "$tool" "$docs"
fi
ls -l "$docs"/*.png
