# Sourced first by a host test: the rest of the test runs with a /dev/shm of its own (the key bus,
# JACK's segments) where the system lets us make one (as root, as CI runs), so that a QF.SEND of
# another test running meanwhile, under the same default name, is never the one a compressor here
# finds, and no sender here reaches the user's key bus. Elsewhere the test runs as it is.
if [ -z "${QF_OWN_SHM:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    exec env QF_OWN_SHM=1 unshare --mount --propagation private -- \
        bash -c 'mount -t tmpfs -o mode=1777 tmpfs /dev/shm && exec bash "$0" "$@"' "$0" "$@"
fi
