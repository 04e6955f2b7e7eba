#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Codex set up with a model provider of its own and its API key (the real
codex against the loopback model API): `codex login status` says "Not
logged in", yet codex works, so the window shows no sign-in banner, the
sheet lets the user create a Codex session, and codex starts in the new
folder's terminal."""

import os

import qvjourney
from qvjourney import a11y, check, wait_for

NAME = "Con Codex"


def codex_api_key(j):
    j.use_real_tools()
    j.start()
    window = j.window(name_has="Quorvantel")
    j.wait_tool_run(lambda e: e["argv"] == ["login", "status"], tool="codex", timeout=60)
    status = j.run([os.path.join(j.home, ".local", "bin", "codex"), "login", "status"])
    check("Not logged in" in status.stdout + status.stderr, "codex says %r" % status.stdout)

    j.key("ctrl+n")
    sheet = j.window(name="Nueva sesión")
    j.press(j.find("radio button", "Codex", within=sheet))
    j.type_text(NAME)
    create = j.find("push button", "Crear y abrir", within=sheet)
    wait_for(lambda: "enabled" in a11y.states(create), message="\"Crear y abrir\" stays disabled for Codex")
    check(not j.find_all("label", name_has="no has iniciado sesión", within=sheet),
          "the sheet says Codex is signed out")
    j.screenshot("sheet-codex")
    j.press(create)
    j.wait_gone("dialog", name="Nueva sesión")

    folder = os.path.join(j.home, "quorvantel", NAME)
    run = j.wait_tool_run(lambda e: os.path.realpath(e["cwd"]) == os.path.realpath(folder) and e["argv"][:1] != ["login"],
                          tool="codex", timeout=60)
    wait_for(lambda: any(p == run["pid"] for p, _ in j.home_processes()),
             message="codex (pid %d) is not running" % run["pid"])
    terminal = j.find("terminal", within=window)
    wait_for(lambda: a11y.text(terminal).strip(), timeout=60, message="codex shows nothing in its terminal")
    check(not j.find_all("label", name_has="no has iniciado sesión", within=window),
          "the window says Codex is signed out")
    j.screenshot("codex-running")


if __name__ == "__main__":
    qvjourney.run(codex_api_key)
