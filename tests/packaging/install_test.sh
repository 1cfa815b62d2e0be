#!/usr/bin/env bash
# A user install and a system install land where hosts and desktops look, and the uninstall
# removes every file again.
#   install_test.sh BUILD-DIR SOURCE-DIR
set -euo pipefail
build=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

expect() { for f in "$@"; do [ -e "$f" ] || { echo "missing after install: $f"; exit 1; }; done; }

# For a user: the prefix is ~/.local, the plug-ins go where hosts scan a user's plug-ins.
export HOME=$work/home
mkdir -p "$HOME"
cmake --install "$build" --prefix "$HOME/.local" >/dev/null
expect "$HOME/.vst3/QF.8526.vst3/Contents/x86_64-linux/QF.8526.so" \
       "$HOME/.vst3/QF.SEND.vst3/Contents/x86_64-linux/QF.SEND.so" \
       "$HOME/.lv2/QF.8526.lv2/manifest.ttl" "$HOME/.lv2/QF.SEND.lv2/manifest.ttl" \
       "$HOME/.lv2/QF.8526-plain.lv2/QF.8526-plain.so" \
       "$HOME/.local/bin/qf8526" "$HOME/.local/bin/qf-keybus" \
       "$HOME/.local/share/applications/qf8526.desktop" \
       "$HOME/.local/share/icons/hicolor/256x256/apps/qf8526.png" \
       "$HOME/.local/share/man/man1/qf-keybus.1" \
       "$HOME/.vst3/presets/Quarterfold Audio/QF.8526/Drum Bus Glue.vstpreset" \
       "$HOME/.local/share/qf8526/presets/Drum Bus Glue.qf8526" "$HOME/.lv2/QF.8526.lv2/presets.ttl"
"$HOME/.local/bin/qf-keybus" --version | grep -q "1.4.1"
command -v desktop-file-validate >/dev/null || { echo "missing desktop-file-validate: scripts/setup --test installs it"; exit 1; }
desktop-file-validate "$HOME/.local/share/applications/qf8526.desktop"

# The uninstall removes exactly what the manifest lists, bundles included.
cp "$build/install_manifest.txt" "$work/manifest"
mkdir -p "$work/tree/build" && cp "$work/manifest" "$work/tree/build/install_manifest.txt"
mkdir -p "$work/tree/scripts" && cp "$source/scripts/uninstall" "$work/tree/scripts/"
bash "$work/tree/scripts/uninstall" >/dev/null
while IFS= read -r f; do [ ! -e "$f" ] || { echo "left after uninstall: $f"; exit 1; }; done <"$work/manifest"
[ ! -e "$HOME/.vst3/QF.8526.vst3" ] && [ ! -e "$HOME/.lv2/QF.8526-plain.lv2" ] || { echo "bundle left after uninstall"; exit 1; }

# For the system: any other prefix takes the plug-ins into its lib/vst3 and lib/lv2.
DESTDIR=$work/root cmake --install "$build" --prefix /usr >/dev/null
expect "$work/root/usr/lib/vst3/QF.8526.vst3/Contents/x86_64-linux/QF.8526.so" \
       "$work/root/usr/lib/lv2/QF.SEND.lv2/manifest.ttl" "$work/root/usr/bin/qf8526" \
       "$work/root/usr/share/applications/qf8526.desktop" \
       "$work/root/usr/share/vst3/presets/Quarterfold Audio/QF.8526/Drum Bus Glue.vstpreset" \
       "$work/root/usr/share/qf8526/presets/Drum Bus Glue.qf8526"
echo "user and system installs in place; uninstall removed every file"
