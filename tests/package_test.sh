#!/usr/bin/env bash
# Builds the Debian package from the build tree given, checks what it holds, and has lintian
# look it over: any error or warning fails.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/sentrova_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/sentrova \
    ./usr/bin/sentrova-cli \
    ./usr/share/man/man1/sentrova-cli.1.gz \
    ./usr/share/applications/sentrova.desktop \
    ./usr/share/icons/hicolor/scalable/apps/sentrova.svg \
    ./usr/share/icons/hicolor/48x48/apps/sentrova.png \
    ./usr/share/doc/sentrova/copyright \
    ./usr/share/doc/sentrova/changelog.gz \
    ./usr/share/man/man1/sentrova.1.gz \
    ./usr/share/doc/sentrova/examples/tappa3.json \
    ./usr/share/doc/sentrova/examples/deviazione.gpx \
    ./usr/share/doc/sentrova/examples/prolungamento.gpx; do
    grep -q " $f\$" <<<"$contents" || { echo "the package lacks $f"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 qt6-qpa-plugins qt6-translations-l10n fonts-liberation; do
    grep -q "$d" <<<"$depends" || { echo "the package does not depend on $d"; exit 1; }
done
# The command-line program runs with no display: it needs neither Qt Gui nor Qt Widgets.
dpkg-deb -x "$deb" "$out/root"
needed=$(readelf -d "$out/root/usr/bin/sentrova-cli" | grep NEEDED)
grep -q libQt6Core <<<"$needed" || { echo "sentrova-cli does not link Qt Core"; exit 1; }
if grep -qE 'libQt6(Gui|Widgets)' <<<"$needed"; then
    echo "sentrova-cli links a GUI library:"; echo "$needed"; exit 1
fi
command -v lintian >/dev/null || { echo "lintian is not installed"; exit 1; }
# lintian's note about running as root goes to standard error and is no finding. It exits
# with 2 when it has findings (checked below, with the findings shown) and with 1 when it could
# not look at the package.
rc=0
report=$(lintian --display-info --pedantic "$deb" 2>"$out/lintian.err") || rc=$?
[ "$rc" -ne 1 ] || { cat "$out/lintian.err"; echo "lintian failed"; exit 1; }
[ -n "$report" ] && echo "$report"
if grep -qE '^[EW]: ' <<<"$report"; then
    echo "lintian finds errors or warnings in $(basename "$deb")"
    exit 1
fi
echo "package ok: $(basename "$deb")"
