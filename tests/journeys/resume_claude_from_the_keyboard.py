#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A conversation the real `claude` had earlier (against the loopback model
API) is found in the list, chosen with the arrow keys and resumed with
Return: `claude --resume` runs in the embedded terminal, which has the
keyboard, and the earlier conversation is on the terminal's screen."""

import json
import os
import uuid

import qvjourney
from qvjourney import a11y, check, wait_for

WORD = "girasoles-del-martes"


def resume_claude_from_the_keyboard(j):
    j.use_real_tools()
    cwd = j.path("proyecto")
    os.makedirs(cwd, exist_ok=True)
    sid = str(uuid.uuid4())
    # The earlier conversation, as the real tool writes it.
    earlier = j.run(["claude", "-p", "Recuerda esta palabra: " + WORD, "--session-id", sid], timeout=180, cwd=cwd)
    check(earlier.returncode == 0, "claude -p failed: %s %s" % (earlier.stdout, earlier.stderr))
    logs = [os.path.join(d, f) for d, _, fs in os.walk(j.path(".claude/projects")) for f in fs if sid in f]
    check(logs, "claude wrote no log for %s" % sid)
    # The interactive tool past its first-run questions, as a user who has
    # used it before has it.
    state_file = j.path(".claude.json")
    try:
        with open(state_file, encoding="utf-8") as f:
            state = json.load(f)
    except (OSError, ValueError):
        state = {}
    state.update({"hasCompletedOnboarding": True, "theme": "dark",
                  "customApiKeyResponses": {"approved": ["sk-test"], "rejected": []}})
    state.setdefault("projects", {}).setdefault(cwd, {})["hasTrustDialogAccepted"] = True
    with open(state_file, "w", encoding="utf-8") as f:
        json.dump(state, f)

    # The embedded terminal's login shell finds the tools where the
    # desktop's profile puts them.
    j.write(".profile", 'PATH="$HOME/.local/bin:$PATH"\n')
    j.start()
    window = j.window(name_has="Quorvantel")
    sessions = j.find("list", "Sesiones nuevas", within=window)
    row = j.find("list item", name_has="Recuerda esta palabra", within=sessions)
    # The list takes the keyboard; the arrows keep the row chosen (it is
    # the only one) and Return resumes it.
    j.click(row)
    wait_for(lambda: "focused" in a11y.states(sessions), message="the list has no keyboard focus")
    j.key("Down", "Up")
    j.key("Return")
    run = j.wait_tool_run(lambda e: "--resume" in e["argv"] and sid in e["argv"], tool="claude", timeout=120)
    check(run["cwd"] == cwd, "the tool was resumed in %r, not in the session's folder" % run["cwd"])
    terminal = j.find("terminal", within=window)
    wait_for(lambda: "focused" in a11y.states(terminal), message="the terminal did not take the keyboard")
    j.wait_text(terminal, WORD, timeout=120)
    j.screenshot("resumed")


if __name__ == "__main__":
    qvjourney.run(resume_claude_from_the_keyboard, timeout=280)
