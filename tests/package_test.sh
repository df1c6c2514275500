#!/usr/bin/env bash
# Builds the Debian package from the build tree given and checks what it holds.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/sentrova_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/sentrova \
    ./usr/share/applications/sentrova.desktop \
    ./usr/share/icons/hicolor/scalable/apps/sentrova.svg \
    ./usr/share/icons/hicolor/48x48/apps/sentrova.png; do
    grep -q " $f\$" <<<"$contents" || { echo "the package lacks $f"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-liberation; do
    grep -q "$d" <<<"$depends" || { echo "the package does not depend on $d"; exit 1; }
done
echo "package ok: $(basename "$deb")"
