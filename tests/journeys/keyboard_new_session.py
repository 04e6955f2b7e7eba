#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A new session with the keyboard alone: Ctrl+N, its name, Return; the
tool starts in the session's folder and gets what is typed into the
terminal the keyboard lands in. Keys through XTest only; the accessible
tree is only read."""

import os

import qvjourney
from qvjourney import a11y, check, wait_for
from qvjourney.keyboard import TITLE, focus, type_into_terminal, write_old_session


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
