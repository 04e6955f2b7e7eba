#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A first start in an empty home: the main window and its "Nueva sesión"
button are on screen and in the accessible tree, the AI tools on PATH are
found, and Ctrl+Q ends the program, its processes and its single-instance
socket."""

import fcntl
import os

import qvjourney
from qvjourney import check, wait_for


def smoke(j):
    j.start()
    window = j.window(name_has="Quorvantel")
    button = j.find("push button", "Nueva sesión", within=window)
    check("enabled" in qvjourney.a11y.states(button), "\"Nueva sesión\" is disabled")
    x, y, w, h = qvjourney.a11y.extents(button)
    check(w > 0 and h > 0, "\"Nueva sesión\" has no size on screen")
    # Detection asks the tools whether they are signed in; once it has, the
    # missing-tools banner is gone.
    j.wait_tool_run(lambda e: e["argv"] == ["auth", "status"], tool="claude")
    j.wait_tool_run(lambda e: e["argv"] == ["login", "status"], tool="codex")
    j.wait_gone("label", name_has="no están instalados", within=window)
    j.screenshot("main-window")

    socket = os.path.join(j.support, "instancia.sock")
    lock = os.path.join(j.support, "instancia.lock")
    check(os.path.exists(socket), "the single-instance socket is missing while the program runs")

    j.key("ctrl+q")
    j.wait_exit(timeout=60)
    check(j.app.returncode == 0, "the program ended with %r" % j.app.returncode)
    wait_for(lambda: not j.home_processes(), message="processes of the program are left: %r" % j.home_processes())
    check(not os.path.exists(socket), "the single-instance socket is left behind")
    # The lock file may stay; the kernel's lock on it must be free.
    with open(lock, "a") as f:
        fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)


if __name__ == "__main__":
    qvjourney.run(smoke)
