#!/usr/bin/env bash
# cpack makes a Debian package with the bundles where hosts look, the program, qf-keybus, the
# desktop entry, icon, manual page, copyright and factory presets, and dependencies found by
# dpkg-shlibdeps.
#   package_test.sh BUILD-DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/*.deb)
echo "package: $(basename "$deb")"
dpkg-deb -I "$deb" >"$work/info"
cat "$work/info" | sed -n '/Package:/,$p'
grep -q '^ Package: qf8526$' "$work/info"
grep -q '^ Version: 1.4.1$' "$work/info"
grep -q '^ Maintainer: .*<.*@.*>$' "$work/info"
grep -q '^ Depends: .*libc6' "$work/info" || { echo "no dependencies from dpkg-shlibdeps"; exit 1; }

dpkg-deb -c "$deb" >"$work/contents"
for path in ./usr/lib/vst3/QF.8526.vst3/Contents/x86_64-linux/QF.8526.so \
            ./usr/lib/vst3/QF.SEND.vst3/Contents/x86_64-linux/QF.SEND.so \
            ./usr/lib/lv2/QF.8526.lv2/manifest.ttl ./usr/lib/lv2/QF.SEND.lv2/manifest.ttl \
            ./usr/lib/lv2/QF.8526-plain.lv2/QF.8526-plain.so \
            ./usr/bin/qf8526 ./usr/bin/qf-keybus ./usr/share/applications/qf8526.desktop \
            ./usr/share/icons/hicolor/256x256/apps/qf8526.png ./usr/share/man/man1/qf-keybus.1 \
            ./usr/share/doc/qf8526/copyright ./usr/lib/lv2/QF.8526.lv2/presets.ttl \
            "./usr/share/vst3/presets/Quarterfold Audio/QF.8526/Tom Gate.vstpreset" \
            "./usr/share/qf8526/presets/Tom Gate.qf8526"; do
    grep -q " $path\$" "$work/contents" || { echo "not in the package: $path"; exit 1; }
done

# Unpacked into a throwaway root, the plug-ins are where hosts scan.
dpkg -x "$deb" "$work/root"
[ -f "$work/root/usr/lib/lv2/QF.8526.lv2/manifest.ttl" ]
LV2_PATH=$work/root/usr/lib/lv2 lv2ls | grep -q qf8526 || { echo "lv2ls does not find the unpacked bundle"; exit 1; }
echo "package contents, dependencies and unpacked bundles as expected"
