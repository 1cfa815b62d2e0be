# Run by own_namespace.sh inside the new namespaces: makes them the test's own, then runs it.
#   enter_own_namespace.sh TEST-SCRIPT [ARGUMENTS…]
set -euo pipefail
mount -t tmpfs -o mode=1777 tmpfs /dev/shm
# The folders under /tmp the test names (its script, its arguments, where it runs) come back at
# their own paths over the new /tmp.
kept=/dev/shm/.qf-kept-tmp
mkdir -p "$kept"
mount --bind /tmp "$kept"
mount -t tmpfs -o mode=1777 tmpfs /tmp
for path in "$@" "$PWD"; do
    case $path in
        /tmp/?*)
            top=${path#/tmp/}
            top=${top%%/*}
            if [ -e "$kept/$top" ] && [ ! -e "/tmp/$top" ]; then
                if [ -d "$kept/$top" ]; then mkdir "/tmp/$top"; else touch "/tmp/$top"; fi
                mount --bind "$kept/$top" "/tmp/$top"
            fi
            ;;
    esac
done
for folder in /usr/lib/ladspa /usr/lib/lv2 /usr/lib/vst /usr/lib/vst3 /usr/lib/dssi /usr/lib/x86_64-linux-gnu/ladspa \
    /usr/lib/x86_64-linux-gnu/lv2 /usr/lib/x86_64-linux-gnu/vst /usr/local/lib/ladspa /usr/local/lib/lv2 \
    /usr/local/lib/vst /usr/local/lib/vst3; do
    [ -d "$folder" ] && mount -t tmpfs tmpfs "$folder"
done
ip link set lo up 2>/dev/null || true
cd "$PWD"
exec bash "$@"
