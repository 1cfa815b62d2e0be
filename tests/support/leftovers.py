"""Fails when a process the test suite started outlives it: every process whose environment carries
the suite's mark (QF_SUITE_MARK, which scripts/test gives ctest and so every test and whatever it
starts) once the tests have ended. Processes get a few seconds to finish ending; those still there
are listed with their command lines and killed.  leftovers.py MARK"""
import os
import signal
import sys
import time

GRACE_SECONDS = 10


def marked(mark):
    wanted = f"QF_SUITE_MARK={mark}".encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                if wanted not in f.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                found[int(entry)] = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            pass  # gone meanwhile, or not ours to read
    return found


def main(mark):
    deadline = time.monotonic() + GRACE_SECONDS
    while (left := marked(mark)) and time.monotonic() < deadline:
        time.sleep(0.2)
    if not left:
        print("no process of the test suite is left behind")
        return 0
    print(f"{len(left)} process(es) of the test suite outlived it:")
    for pid, command in sorted(left.items()):
        print(f"  {pid}: {command or '(ended)'}")
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
