# SPDX-License-Identifier: GPL-3.0-or-later
"""What the keyboard-only journeys share: the old session they resume or
pass over, and reading and moving the keyboard focus as a screen reader's
user sees it."""

import json
import os

from . import a11y, check, wait_for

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
