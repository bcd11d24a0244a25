"""Orca, started by its own launcher (/usr/bin/orca, with its arguments), but
under a process name of its own and with its check for other Orcas answered
for its own display.

Orca refuses to start while another process of its user is named orca
(`pgrep -u UID -x orca`), and `orca --replace` kills every such process. A
test's Orca under that name would refuse to start beside the user's own
Orca or another test's, keep the user's from starting, and die by the
user's --replace. Under NAME no other Orca sees it, and it counts as other
Orcas only those under NAME on its own display. Everything else is Orca's
own code, unchanged.
"""

import ctypes
import os
import runpy
import sys

LAUNCHER = "/usr/bin/orca"
NAME = "ccv-test-orca"  # the kernel keeps 15 bytes of a process name
PR_SET_NAME = 15


def set_process_name(_name):
    """Orca names its process orca; this one takes NAME instead."""
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_NAME, NAME.encode(), 0, 0, 0) != 0:
        raise OSError(ctypes.get_errno(), "prctl(PR_SET_NAME) failed")
    sys.argv[0] = NAME
    return True


def other_orcas():
    """The processes of this user under NAME on this display, but this one."""
    uid, own = os.getuid(), os.getpid()
    display = f"DISPLAY={os.environ.get('DISPLAY', '')}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == own:
            continue
        try:
            if os.stat(f"/proc/{entry}").st_uid != uid:
                continue
            with open(f"/proc/{entry}/comm", encoding="utf-8", errors="replace") as comm:
                if comm.read().strip() != NAME:
                    continue
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if display in environ.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:  # ended meanwhile
            continue
    return found


def main():
    # The launcher's definitions, without its own start; main looks the two
    # names up in the launcher's globals when it runs.
    launcher = runpy.run_path(LAUNCHER, run_name="own_orca_launcher")["main"]
    launcher.__globals__.update(setProcessName=set_process_name, otherOrcas=other_orcas)
    sys.argv[0] = LAUNCHER
    return launcher()


if __name__ == "__main__":
    sys.exit(main())
