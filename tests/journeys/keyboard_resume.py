#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Resuming a session with the keyboard alone: Tab to the sidebar's list,
the arrows to the session, Tab to "Reanudar aquí", Space; the tool resumes
it in its folder and gets what is typed into its terminal. Keys through
XTest only; the accessible tree is only read."""

import os

import qvjourney
from qvjourney import check
from qvjourney.keyboard import OLD, TITLE, tab_to, type_into_terminal, write_old_session


def keyboard_resume(j):
    old_folder = write_old_session(j)
    j.start()
    main = j.window(name=TITLE)
    j.focus_window(TITLE)
    j.find("list item", "Revisa los tests del parser", within=main)
    # Tab to the sidebar's list, the arrows to the row, Tab to "Reanudar
    # aquí", Space.
    tab_to(j, "list", "Sesiones nuevas")
    for _ in range(10):
        if j.find_all("push button", "Reanudar aquí", within=main):
            break
        j.key("Down")
    j.find("push button", "Reanudar aquí", within=main)
    tab_to(j, "push button", "Reanudar aquí")
    j.key("space")
    resumed = j.wait_tool_run(lambda e: OLD in e["argv"], tool="claude", timeout=90)
    check(os.path.realpath(resumed["cwd"]) == os.path.realpath(old_folder),
          "the resumed tool runs in %s" % resumed["cwd"])
    type_into_terminal(j, "sigue con el parser")
    j.wait_tool_run(lambda e: e.get("line") == "sigue con el parser" and e["pid"] == resumed["pid"],
                    tool="claude", event="input", timeout=60)
    j.screenshot("resumed")


if __name__ == "__main__":
    qvjourney.run(keyboard_resume, timeout=280)
