#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The journey's watchdog: cleans up after a journey that was killed.

  reaper.py ROOT KEEP

Started by the harness in a session of its own with a pipe as its standard
input. A journey that ends normally writes "done" and closes the pipe, and
the reaper just leaves. When the pipe closes without "done" (the journey was
killed, e.g. by ctest's timeout, before its own teardown ran) the reaper ends
every process of the journey and removes ROOT (unless KEEP is "1").
"""

import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import procs  # noqa: E402


def main():
    root, keep = sys.argv[1], sys.argv[2] == "1"
    said = b""
    while True:
        chunk = os.read(0, 64)
        if not chunk:
            break
        said += chunk
    if b"done" in said:
        return 0
    procs.end_journey(root, grace=3.0)
    if not keep:
        shutil.rmtree(root, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
