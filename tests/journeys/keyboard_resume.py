#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Resuming a session with the keyboard alone: Tab to the sidebar's list,
the arrows to the session, Tab to "Reanudar aquí", Space; the tool resumes
it in its folder and gets what is typed into its terminal. Keys through
XTest only; the accessible tree is only read."""

import json
import os

import qvjourney
from qvjourney import a11y, check, wait_for

TITLE = "Quorvantel AI Pro"
OLD = "c-teclado-antigua"


def write_old_session(j):
    folder = os.path.join(j.home, "antigua")
    os.makedirs(folder, exist_ok=True)
    line = {"type": "user", "sessionId": OLD, "cwd": folder, "timestamp": "2026-01-02T10:00:00.000Z",
            "message": {"role": "user", "content": "Revisa los tests del parser"}}
    j.write(".claude/projects/-antigua/%s.jsonl" % OLD, json.dumps(line) + "\n")
    # As a Debian ~/.profile does: the login shell of a terminal finds the
    # tools in ~/.local/bin.
    j.write(".profile", 'PATH="$HOME/.local/bin:$PATH"\n')
    return folder


def focus(j):
    """The object with the keyboard focus. A list's row (a tab bar's tab)
    says "focused" while it is the current one; it counts only while its
    list has the focus."""
    for w in j.windows():
        for a in a11y.walk(w):
            if "focused" not in a11y.states(a):
                continue
            if a11y.role(a) in ("list item", "page tab") and "focused" not in a11y.states(a.parent):
                continue
            return a
    return None


def focused_name(j):
    f = focus(j)
    return (a11y.role(f), a11y.name(f)) if f is not None else (None, None)


def tab_to(j, role, name, limit=60):
    """Presses Tab until the focus is on `role` named `name`."""
    seen = []
    for _ in range(limit):
        now = focused_name(j)
        if now == (role, name):
            return
        seen.append("%s %r" % now)
        # Tab belongs to the program in a terminal; Ctrl+Tab leaves it.
        j.key("ctrl+Tab" if now[0] == "terminal" else "Tab")
        wait_for(lambda: focus(j) is not None and focused_name(j) != now, timeout=10,
                 message="Tab left the focus on %r: %s" % (now, " → ".join(seen)))
    check(False, "Tab never reached %s %r: %s" % (role, name, " → ".join(seen)))


def type_into_terminal(j, text):
    wait_for(lambda: a11y.role(focus(j)) == "terminal", timeout=60,
             message="the focus is not in the terminal: %r" % (focused_name(j),))
    j.type_text(text)
    j.key("Return")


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
