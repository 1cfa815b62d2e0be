# Sourced first by every test that runs a host or the program: the rest of the test runs in namespaces of
# its own where the system lets us make them (as root, as CI runs), so that nothing else on the
# machine meets it and it meets nothing else:
# - its own /tmp (a host's per-user pipes and sockets, X servers' locks), /dev/shm (the key bus)
#   and network (X servers' abstract sockets): two runs, or a host the user has open, never share
#   a pipe, a display or a key bus with it;
# - the system's plug-in folders hidden: the host sees our bundles alone, whatever else is installed.
# Folders under /tmp that the test needs (the build may live there) stay where they are.
# Elsewhere the test runs as it is.
if [ -z "${QF_OWN_NAMESPACE:-}" ] && [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
    exec env QF_OWN_NAMESPACE=1 unshare --mount --net --propagation private -- \
        bash "$(dirname "${BASH_SOURCE[0]}")/enter_own_namespace.sh" "$(realpath "$0")" "$@"
fi
