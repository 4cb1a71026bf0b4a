"""Tests that mount a file system of their own (a small tmpfs that fills up)
run in a mount namespace of their own, made with `unshare -rm`."""
import subprocess
import sys


def skip_without_mount_namespace():
    """Ends the test as skipped (exit status 77, with a "skipped: " line that
    names the reason) where no mount namespace can be made: that needs
    unprivileged user namespaces, or root outside a chroot."""
    try:
        probe = subprocess.run(["unshare", "-rm", "true"], capture_output=True, text=True, timeout=30)
        refused = probe.returncode != 0 and (probe.stderr.strip().splitlines() or
                                             ["exit status %d" % probe.returncode])[-1]
    except OSError as e:
        refused = str(e)
    if refused:
        print("skipped: no mount namespace can be made here (unshare -rm: %s)" % refused)
        sys.exit(77)
