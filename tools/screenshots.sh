#!/usr/bin/env bash
# Renders the three pages of the window, offscreen at 640x700, into docs/*.png.
# Run it again after changing the window to refresh the pictures in the README.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build >/dev/null
cmake --build build -j "$(nproc)" --target sentrova_screenshots
QT_QPA_PLATFORM=offscreen ./build/sentrova_screenshots docs
ls -l docs/*.png
