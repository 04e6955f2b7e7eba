#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Starting a new session from the window: the toolbar's "Nueva sesión"
opens the sheet, "Cancelar" closes it, Ctrl+N opens it again; a name and
Return create the project folder with its first version, start claude there
with its conversation id in a terminal the window shows, with the keyboard
in it, so what the user types reaches the tool; and the sheet opens once
more afterwards. The login profile sets a PATH without the folder the tool
was found in, as many profiles do."""

import os

import qvjourney
from qvjourney import a11y, check, wait_for

NAME = "Mi tienda"


def new_session(j):
    # A profile that sets PATH itself: detection finds claude in
    # ~/.local/bin, the terminal's login shell would not.
    j.write(".bash_profile", "PATH=/usr/bin:/bin\nexport PATH\n")
    j.start()
    window = j.window(name_has="Quorvantel")
    j.wait_tool_run(lambda e: e["argv"] == ["auth", "status"], tool="claude")

    j.press(j.find("push button", "Nueva sesión", within=window))
    sheet = j.window(name="Nueva sesión")
    j.press(j.find("push button", "Cancelar", within=sheet))
    j.wait_gone("dialog", name="Nueva sesión")

    j.key("ctrl+n")
    sheet = j.window(name="Nueva sesión")
    field = j.find("text", "Nombre", within=sheet)
    wait_for(lambda: "focused" in a11y.states(field), message="the name field has no keyboard focus")
    j.type_text(NAME)
    wait_for(lambda: "enabled" in a11y.states(j.find("push button", "Crear y abrir", within=sheet)),
             message="\"Crear y abrir\" stays disabled with a name typed")
    j.key("Return")
    j.wait_gone("dialog", name="Nueva sesión")

    # On disk: the folder and its first version.
    folder = os.path.join(j.home, "quorvantel", NAME)
    wait_for(lambda: os.path.isdir(os.path.join(folder, ".git")), message="no versioned folder %s" % folder)
    log = wait_for(lambda: j.run(["git", "-C", folder, "log", "--format=%s"]).stdout.strip() or None,
                   message="the folder has no version")
    check(log == "Inicio de la sesión", "the first version is %r" % log)

    # In the process list: claude in that folder with its conversation id.
    run = j.wait_tool_run(lambda e: "--session-id" in e["argv"], tool="claude", timeout=60)
    check(os.path.realpath(run["cwd"]) == os.path.realpath(folder), "claude runs in %s" % run["cwd"])
    session_id = run["argv"][run["argv"].index("--session-id") + 1]
    check(any(p == run["pid"] for p, _ in j.home_processes()), "claude (pid %d) is not running" % run["pid"])

    # On screen: the new session's detail holds the terminal, which shows
    # the tool and has the keyboard.
    j.find("label", NAME, within=window)
    terminal = j.find("terminal", within=window)
    j.wait_text(terminal, "claude de prueba")
    wait_for(lambda: "focused" in a11y.states(terminal), message="the terminal has no keyboard focus")
    j.find("push button", "Editor", within=window)
    j.screenshot("new-session")

    j.type_text("hola")
    j.key("Return")
    j.wait_tool_run(lambda e: e["line"] == "hola" and e["pid"] == run["pid"], tool="claude", event="input")
    j.wait_text(terminal, "claude recibió: hola")
    launches = open(os.path.join(j.support, "lanzadas.json"), encoding="utf-8").read()
    check(session_id in launches, "the launch is not recorded with its conversation id")

    # Outside the terminal (whose Ctrl keys belong to the tool), Ctrl+N opens
    # the sheet once more.
    j.click(j.find("text", "Buscar", within=window))
    j.key("ctrl+n")
    sheet = j.window(name="Nueva sesión")
    j.screenshot("sheet-again")
    j.key("Escape")
    j.wait_gone("dialog", name="Nueva sesión")


if __name__ == "__main__":
    qvjourney.run(new_session)
