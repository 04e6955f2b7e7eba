#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""With neither AI tool installed the window's banner offers "Probar con
sesiones de ejemplo": pressed, the three example sessions are written into
the archive and listed; the settings' "Borrar las sesiones de ejemplo"
takes them off the disk and the list, and the banner offers them again."""

import os

import qvjourney
from qvjourney import a11y, check, wait_for

TITLES = ("Ejemplo: página de una tienda en línea", "Ejemplo: script de respaldo", "Ejemplo: receta de arepas")


def example_files(j):
    found = []
    for folder, _, files in os.walk(os.path.join(j.support, "archivo")):
        found += [os.path.join(folder, f) for f in files if "demo" in f]
    return found


def listed(j, window):
    return [t for t in TITLES if j.find_all(name_has=t, within=window, showing=False)]


def example_sessions(j):
    j.remove_tool("claude")
    j.remove_tool("codex")
    j.start()
    window = j.window(name_has="Quorvantel")
    j.find("label", "No encontramos Claude Code ni Codex (ChatGPT) en este equipo", within=window, timeout=60)
    j.press(j.find("push button", "Probar con sesiones de ejemplo", within=window))

    wait_for(lambda: len(listed(j, window)) == len(TITLES), timeout=60,
             message="the example sessions are not listed: %r" % (listed(j, window),))
    check(len(example_files(j)) >= 3, "the archive holds %r" % example_files(j))
    j.wait_gone("push button", "Probar con sesiones de ejemplo", within=window)
    j.screenshot("examples-listed")

    j.key("ctrl+comma")
    settings = j.window(name_has="Ajustes")
    remove = j.find("push button", "Borrar las sesiones de ejemplo", within=settings, showing=False)
    j.press(remove)
    wait_for(lambda: not example_files(j), message="example files are left: %r" % example_files(j))
    wait_for(lambda: not listed(j, window), timeout=60,
             message="example sessions are still listed: %r" % (listed(j, window),))
    j.find("push button", "Probar con sesiones de ejemplo", within=window)
    j.screenshot("examples-removed")


if __name__ == "__main__":
    qvjourney.run(example_sessions)
