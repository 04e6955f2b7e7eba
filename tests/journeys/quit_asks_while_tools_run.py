#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Ctrl+Q pressed in a terminal where a (stand-in) AI tool runs asks
"¿Salir de Quorvantel AI Pro?": "Cancelar" keeps the program and the tool
running; "Salir" ends both."""

import json
import os

import qvjourney
from qvjourney import a11y, check, wait_for

SID = "7a2e1d3b-2222-4b8c-8d2f-000000000001"
PROMPT = "Revisa el informe semanal"


def alive(pid):
    return os.path.exists("/proc/%d" % pid)


def quit_asks_while_tools_run(j):
    cwd = j.path("proyecto")
    os.makedirs(cwd, exist_ok=True)
    lines = [
        {"type": "user", "sessionId": SID, "cwd": cwd, "timestamp": "2026-01-02T10:00:00.000Z",
         "message": {"role": "user", "content": PROMPT}},
        {"type": "assistant", "sessionId": SID, "cwd": cwd, "timestamp": "2026-01-02T10:00:05.000Z",
         "message": {"role": "assistant", "content": [{"type": "text", "text": "Hecho."}]}},
    ]
    j.write(".claude/projects/%s/%s.jsonl" % (cwd.replace("/", "-"), SID),
            "".join(json.dumps(l, ensure_ascii=False) + "\n" for l in lines))
    # The embedded terminal's login shell finds the tools where the
    # desktop's profile puts them.
    j.write(".profile", 'PATH="$HOME/.local/bin:$PATH"\n')
    j.start()
    window = j.window(name_has="Quorvantel")
    sessions = j.find("list", "Sesiones nuevas", within=window)
    j.click(j.find("list item", PROMPT, within=sessions))
    j.key("Return")
    run = j.wait_tool_run(lambda e: SID in e["argv"], tool="claude")
    pid = run["pid"]
    wait_for(lambda: "focused" in a11y.states(j.find("terminal", within=window)),
             message="the terminal did not take the keyboard")

    # Ctrl+Q from the focused terminal reaches the application, which asks.
    j.key("ctrl+q")
    dialog = j.window(name_has="Salir")
    j.find(name="¿Salir de Quorvantel AI Pro?", within=dialog, role="label")
    j.find("label", name_has="Hay 1 sesión(es) de IA abiertas", within=dialog)
    j.screenshot("asked")
    j.press(j.find("push button", "Cancelar", within=dialog))
    j.wait_gone("push button", "Cancelar", within=dialog)
    j.xdotool("sleep", "1")
    check(j.app.poll() is None, "\"Cancelar\" quit the program")
    check(alive(pid), "\"Cancelar\" ended the tool")

    # Again from the terminal, which the user clicks back into.
    terminal = j.find("terminal", within=window)
    j.click(terminal)
    wait_for(lambda: "focused" in a11y.states(terminal), message="the terminal did not take the click")
    j.key("ctrl+q")
    dialog = j.window(name_has="Salir")
    j.press(j.find("push button", "Salir", within=dialog))
    j.wait_exit(timeout=60)
    check(j.app.returncode == 0, "the program ended with %r" % j.app.returncode)
    wait_for(lambda: not alive(pid), message="the tool still runs after \"Salir\"")


if __name__ == "__main__":
    qvjourney.run(quit_asks_while_tools_run)
