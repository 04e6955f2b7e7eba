#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Two sessions resumed from the keyboard each run their tool in a terminal;
arrowing up and down through the list over them keeps the keyboard in the
list (the next Down never reaches a tool), and Return on a row puts the
keyboard into that session's terminal."""

import json
import os

import qvjourney
from qvjourney import a11y, check, wait_for

SESSIONS = (
    ("6f1d0c2a-1111-4a7b-9c1e-000000000001", "Primera tarea de la lista", "10"),
    ("6f1d0c2a-1111-4a7b-9c1e-000000000002", "Segunda tarea de la lista", "11"),
)


def claude_log(j, sid, cwd, prompt, hour):
    lines = [
        {"type": "user", "sessionId": sid, "cwd": cwd, "timestamp": "2026-01-02T%s:00:00.000Z" % hour,
         "message": {"role": "user", "content": prompt}},
        {"type": "assistant", "sessionId": sid, "cwd": cwd, "timestamp": "2026-01-02T%s:00:05.000Z" % hour,
         "message": {"role": "assistant", "content": [{"type": "text", "text": "Hecho."}]}},
    ]
    j.write(".claude/projects/%s/%s.jsonl" % (cwd.replace("/", "-"), sid),
            "".join(json.dumps(l, ensure_ascii=False) + "\n" for l in lines))


def has_focus(acc):
    return "focused" in a11y.states(acc)


def focus_stays_in_list(j):
    cwd = j.path("proyecto")
    os.makedirs(cwd, exist_ok=True)
    for sid, prompt, hour in SESSIONS:
        claude_log(j, sid, cwd, prompt, hour)
    # The embedded terminal's login shell finds the tools where the
    # desktop's profile puts them.
    j.write(".profile", 'PATH="$HOME/.local/bin:$PATH"\n')
    j.start()
    window = j.window(name_has="Quorvantel")
    sessions = j.find("list", "Sesiones nuevas", within=window)

    # Each session resumed with Return on its row: its tool runs and the
    # terminal has the keyboard.
    for sid, prompt, _ in SESSIONS:
        j.click(j.find("list item", prompt, within=sessions))
        wait_for(lambda: has_focus(sessions), message="the list did not take the click")
        j.key("Return")
        j.wait_tool_run(lambda e: sid in e["argv"], tool="claude")
        wait_for(lambda: has_focus(j.find("terminal", within=window)),
                 message="Return did not move the keyboard into the terminal")

    # Back to the list, then up and down over both: the keyboard stays.
    j.click(j.find("list item", SESSIONS[0][1], within=sessions))
    wait_for(lambda: has_focus(sessions), message="the list did not take the click")
    inputs_before = len(j.tool_runs(tool="claude", event="input"))
    for key in ("Up", "Down", "Up", "Down", "Up"):
        j.key(key)
        # The detail of the session arrived at, with its terminal, is shown.
        j.find("page tab", "Terminal", within=window)
        j.xdotool("sleep", "0.5")
        terminals = [t for t in j.find_all("terminal", within=window) if has_focus(t)]
        check(not terminals, "after %s a terminal has the keyboard" % key)
        check(has_focus(sessions), "after %s the list lost the keyboard" % key)
    j.screenshot("after-arrowing")
    check(len(j.tool_runs(tool="claude", event="input")) == inputs_before,
          "a key pressed in the list reached a tool")

    # Return takes the keyboard into the selected session's terminal.
    j.key("Return")
    wait_for(lambda: has_focus(j.find("terminal", within=window)),
             message="Return did not move the keyboard into the terminal")
    j.type_text("hola desde la lista")
    j.key("Return")
    j.wait_tool_run(lambda e: e.get("line") == "hola desde la lista", tool="claude", event="input")


if __name__ == "__main__":
    qvjourney.run(focus_stays_in_list)
