#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A new session with the keyboard alone: Ctrl+N, its name, Return; the
tool starts in the session's folder and gets what is typed into the
terminal the keyboard lands in. Keys through XTest only; the accessible
tree is only read."""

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
        j.key("Tab")
        wait_for(lambda: focus(j) is not None and focused_name(j) != now, timeout=10,
                 message="Tab left the focus on %r: %s" % (now, " → ".join(seen)))
    check(False, "Tab never reached %s %r: %s" % (role, name, " → ".join(seen)))


def type_into_terminal(j, text):
    wait_for(lambda: a11y.role(focus(j)) == "terminal", timeout=60,
             message="the focus is not in the terminal: %r" % (focused_name(j),))
    j.type_text(text)
    j.key("Return")


def keyboard_new_session(j):
    write_old_session(j)
    j.start()
    main = j.window(name=TITLE)
    j.focus_window(TITLE)
    j.find("list item", "Revisa los tests del parser", within=main)
    # Ctrl+N, the name, Return; the keyboard is then in the new terminal.
    j.key("ctrl+n")
    j.window(name_has="Nueva sesión")
    wait_for(lambda: a11y.role(focus(j)) == "text", message="the sheet's name field has no focus")
    j.type_text("Prueba de teclado")
    j.key("Return")
    run = j.wait_tool_run(lambda e: "--session-id" in e["argv"], tool="claude", timeout=90)
    check(os.path.basename(run["cwd"]) == "Prueba de teclado", "the new session's tool runs in %s" % run["cwd"])
    terminal = j.find("terminal", within=main, timeout=60)
    check(a11y.name(terminal), "the new session's terminal has no name")
    j.wait_text(terminal, "de prueba", timeout=60)
    type_into_terminal(j, "hola desde el teclado")
    j.wait_tool_run(lambda e: e.get("line") == "hola desde el teclado" and e["pid"] == run["pid"],
                    tool="claude", event="input", timeout=60)
    j.find("list item", "Prueba de teclado", within=main)
    j.screenshot("typed")


if __name__ == "__main__":
    qvjourney.run(keyboard_new_session, timeout=280)
