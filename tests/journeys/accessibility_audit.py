#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A screen reader's audit of the whole program: every window and sheet is
opened as a user opens it (its menu, its shortcut, its button), a smart
session's view chosen in the sidebar, and each accessible tree read. Nothing interactive may be without a name, no
segmented choice may read as check boxes, and every menu on screen must be
in the tree with its items named. Each side window then closes with
Ctrl+W or Escape; a store notice is an alert headed by its title."""

import json
import os
import shutil

import qvjourney
from qvjourney import a11y, check, wait_for
from qvjourney.audit import Audit

SESSION = "c-auditoria"


def write_session(j):
    folder = os.path.join(j.home, "proyecto")
    os.makedirs(folder, exist_ok=True)
    lines = [
        {"type": "user", "sessionId": SESSION, "cwd": folder, "timestamp": "2026-01-02T10:00:00.000Z",
         "message": {"role": "user", "content": "Añade un endpoint /health"}},
        {"type": "assistant", "sessionId": SESSION, "timestamp": "2026-01-02T10:00:05.000Z",
         "message": {"role": "assistant", "model": "claude-sonnet-4-5",
                     "content": [{"type": "text", "text": "Hecho:\n\n```sh\ncurl localhost/health\n```\n"}]}},
    ]
    j.write(".claude/projects/-proyecto/%s.jsonl" % SESSION, "\n".join(json.dumps(l) for l in lines) + "\n")
    j.write("proyecto/notas.md", "# Notas\n\nUna línea.\n")
    # As a Debian ~/.profile does: the login shell of a terminal finds the
    # tools in ~/.local/bin.
    j.write(".profile", 'PATH="$HOME/.local/bin:$PATH"\n')
    return folder


def write_smart_session(j, folder):
    """A smart session with one answered turn, as the store keeps it."""
    turn = {"id": "0B6E1C2A-4D3F-4A5B-8C7D-1E2F3A4B5C6D", "date": 788954400, "prompt": "Resume el README",
            "route": "simple", "reason": "Una tarea corta", "engine": {"source": "claude", "model": ""},
            "sharedContext": False, "output": "El README explica cómo compilar.", "tools": ["Read"],
            "failed": False, "finished": True}
    session = {"id": "5A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D", "name": "Sesión de auditoría", "cwd": folder,
               "mode": "mixto", "complex": {"source": "claude", "model": ""},
               "simple": {"source": "codex", "model": ""}, "claudeSessionIds": [], "turns": [turn],
               "created": 788954000, "autonomous": False}
    os.makedirs(os.path.join(j.support, "inteligente"), exist_ok=True)
    with open(os.path.join(j.support, "inteligente", session["id"] + ".json"), "w") as f:
        json.dump(session, f)


def audit(j):
    folder = write_session(j)
    write_smart_session(j, folder)
    j.start()
    au = Audit(j)
    main = j.window(name="Quorvantel AI Pro")
    j.focus_window("Quorvantel AI Pro")
    row = j.find("list item", "Añade un endpoint /health", within=main)
    au.read("main")

    # The row selected; its menu opened from the keyboard (Shift+F10).
    j.press(row)
    j.find("push button", "Reanudar aquí", within=main)
    au.read("detail")
    j.focus_window("Quorvantel AI Pro")
    j.click(row)
    sessions = j.find("list", "Sesiones nuevas", within=main)
    wait_for(lambda: "focused" in a11y.states(sessions), message="the session list takes no focus")
    j.key("shift+F10")
    au.menu("row menu", "Cambiar nombre…")
    j.key("Escape")

    # A smart session's view, chosen in the sidebar.
    j.click(j.find("list item", "Sesión de auditoría", within=main))
    smart = j.find(None, "Sesión inteligente", within=main)
    j.find("push button", "Repetir con el modelo potente", within=smart)
    au.read("smart session")
    j.focus_window("Quorvantel AI Pro")
    j.click(row)
    j.find("push button", "Reanudar aquí", within=main)

    # The detail's "Más" through its action, as a reader presses it.
    j.press(j.find(None, "Más", within=main))
    au.menu("Más", "Copiar ID de sesión")
    j.key("Escape")

    # The conversation tab.
    j.press(j.find("page tab", "Conversación", within=main))
    j.find(None, "Conversación", within=main)
    au.read("conversation")

    # Resumed: the tool runs in a terminal named after its tab, its screen
    # readable.
    j.press(j.find("push button", "Reanudar aquí", within=main))
    terminal = j.find("terminal", within=main, timeout=60)
    j.wait_text(terminal, "de prueba", timeout=60)
    au.read("terminal")

    # The code workspace.
    j.press(j.find(None, "Editor", within=main))
    j.find(None, "notas.md", within=main, timeout=60)
    au.read("code")

    # The new-session sheet from its menu (the terminal has the focus and
    # takes Ctrl+N itself); Escape closes it.
    j.menu("Archivo", "Nueva sesión…")
    sheet = j.window(name_has="Nueva sesión")
    au.read("sheet", sheet)
    j.key("Escape")
    wait_for(lambda: not [w for w in j.windows() if "Nueva sesión" in a11y.name(w)],
             message="the sheet stays after Escape")

    # The usage dashboard from its toolbar button; Escape closes it.
    usage = next(a for a in j.find_all("push button", within=main) if "ChatGPT" in a11y.name(a))
    j.press(usage)
    j.find(None, "Uso de IA")
    au.read("usage")
    j.key("Escape")
    j.wait_gone(None, "Uso de IA")

    # The side windows, each from its menu or its shortcut, each closed by
    # a key.
    # (out of the terminal first: it takes the keys it is given)
    j.focus_window("Quorvantel AI Pro")
    j.click(j.find("text", "Buscar", within=main))
    wait_for(lambda: a11y.role(j.focused()) == "text", message="the search field takes no focus")
    j.key("ctrl+comma")
    settings = j.window(name_has="Ajustes")
    au.read("settings", settings)
    au.closes(a11y.name(settings), "ctrl+w")

    j.menu("Ayuda", "Sobre nosotros")
    about = j.window(name="Sobre nosotros")
    au.read("about", about)
    au.closes("Sobre nosotros", "Escape")

    j.menu("Ayuda", "Reportar un fallo o sugerir una mejora…")
    feedback = j.window(name="Enviar comentarios")
    j.find("push button", "Cancelar", within=feedback)
    au.read("feedback", feedback)
    au.closes("Enviar comentarios", "Escape")

    j.focus_window("Quorvantel AI Pro")
    j.key("ctrl+shift+d")
    devtools = j.window(name="Herramientas para desarrolladores")
    au.read("devtools", devtools)
    au.closes("Herramientas para desarrolladores", "ctrl+w")

    j.focus_window("Quorvantel AI Pro")
    j.key("ctrl+shift+b")
    vault = j.window(name_has="Bóveda")
    au.read("vault", vault)
    au.closes(a11y.name(vault), "ctrl+w")

    # A file in the preview window, chosen in the panel of "Ver un archivo…".
    j.menu("Archivo", "Ver un archivo…")
    panel = wait_for(lambda: next((w for w in j.windows() if a11y.role(w) in ("dialog", "file chooser")
                                   and "showing" in a11y.states(w)), None), timeout=60,
                     message="no file panel")
    j.focus_window(a11y.name(panel))
    j.type_text(os.path.join(folder, "notas.md"))
    j.key("Return")
    preview = j.window(name="Vista previa", timeout=60)
    j.find("label", "~/proyecto/notas.md", within=preview)
    au.read("preview", preview)
    au.closes("Vista previa", "Escape", inside="notas\\.md$")

    # A store notice: its title is the alert's heading too, with its symbol.
    shutil.rmtree(folder)
    j.press(j.find(None, "Más", within=main))
    menu = au.menu("Más", "Abrir carpeta del proyecto")
    j.press(next(c for c in a11y.children(menu) if a11y.name(c) == "Abrir carpeta del proyecto"))
    alert = j.window(name="Aviso", timeout=60)
    labels = [a11y.name(a) for a in a11y.walk(alert) if a11y.role(a) == "label"]
    check("Aviso" in labels, "the alert's body has no heading \"Aviso\": %r" % labels)
    check(any("ya no existe" in t for t in labels), "the alert does not say what happened: %r" % labels)
    check(any(a11y.role(a) in ("image", "icon") for a in a11y.walk(alert)), "the alert has no symbol")
    au.read("alert", alert)
    j.screenshot("alert")
    j.press(j.find("push button", "OK", within=alert))
    wait_for(lambda: not [w for w in j.windows() if a11y.name(w) == "Aviso"], message="the alert stays after OK")

    check(au.seen > 200, "the audit read only %d objects" % au.seen)
    check(not au.problems, "%d problems:\n  %s" % (len(au.problems), "\n  ".join(au.problems)))


if __name__ == "__main__":
    qvjourney.run(audit, timeout=280)
