#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A folder handed over with quorvantel://new?path=… (what the file
manager's entry sends, through a second start of the program): while the
sheet is open, what the user typed there stays and the folder waits for the
sheet to close, then gets a sheet of its own, which starts claude in that
folder; handed over again once no sheet is open, it opens at once."""

import os
import urllib.parse

import qvjourney
from qvjourney import a11y, check, wait_for


def address(folder):
    return "quorvantel://new?path=" + urllib.parse.quote(folder)


def hand_over(j, folder):
    done = j.run_second(address(folder))
    check(done.returncode == 0, "the second start ended with %r: %s" % (done.returncode, done.stderr))


def name_in(j, sheet):
    return a11y.text(j.find("text", "Nombre", within=sheet))


def new_session_address(j):
    first = os.path.join(j.root, "proyecto uno")
    second = os.path.join(j.root, "proyecto dos")
    os.makedirs(first)
    os.makedirs(second)
    j.start()
    window = j.window(name_has="Quorvantel")
    j.wait_tool_run(lambda e: e["argv"] == ["auth", "status"], tool="claude")

    j.press(j.find("push button", "Nueva sesión", within=window))
    sheet = j.window(name="Nueva sesión")
    j.type_text("Escrito")
    wait_for(lambda: name_in(j, sheet) == "Escrito", message="the name was not typed")
    hand_over(j, first)
    # One sheet, still the user's.
    wait_for(lambda: len(j.find_all("dialog", "Nueva sesión")) == 1)
    check(name_in(j, sheet) == "Escrito", "the typed name became %r" % name_in(j, sheet))
    j.press(j.find("push button", "Cancelar", within=sheet))

    # The handed folder's own sheet follows.
    wait_for(lambda: next((d for d in j.find_all("dialog", "Nueva sesión") if name_in(j, d) == "proyecto uno"),
                          None), message="no sheet for the handed folder")
    sheet = j.window(name="Nueva sesión")
    j.screenshot("handed-folder")
    j.find("push button", "Crear y abrir", within=sheet)
    j.key("Return")
    j.wait_gone("dialog", name="Nueva sesión")
    run = j.wait_tool_run(lambda e: "--session-id" in e["argv"], tool="claude", timeout=60)
    check(os.path.realpath(run["cwd"]) == os.path.realpath(first), "claude runs in %s" % run["cwd"])
    j.wait_text(j.find("terminal", within=window), "claude de prueba")

    # No sheet in the way: the next hand-over opens one at once.
    hand_over(j, second)
    sheet = j.window(name="Nueva sesión")
    wait_for(lambda: name_in(j, sheet) == "proyecto dos", message="the sheet is not aimed at the second folder")
    j.key("Escape")
    j.wait_gone("dialog", name="Nueva sesión")
    check(not [e for e in j.tool_runs("claude") if os.path.realpath(e["cwd"]) == os.path.realpath(second)],
          "a tool started in the folder of the cancelled sheet")


if __name__ == "__main__":
    qvjourney.run(new_session_address)
