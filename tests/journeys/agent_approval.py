#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An agent asks to use a secret of the vault, set up as a user sets it up:
the vault created from its window, the fingerprint turned on, a password
saved and marked for Claude and Codex, agents allowed in the vault's
security window. Then the vault command, run as an agent runs it, opens
"Petición de un agente"; a screen reader hears each of its rows with its
value and finds every control named; "Rechazar" refuses, and the command
says so without the secret anywhere in its output; asked again and allowed
with the finger, the program gets the secret and the agent only what the
program prints. Each window on the way
is audited as the whole program's audit does."""

import os

import qvjourney
from qvjourney import a11y, check, wait_for
from qvjourney.audit import Audit

PASSWORD = "una contraseña maestra larga"
SECRET = "s3cr3t-del-viaje"


def checked(j, name, within):
    return "checked" in a11y.states(j.find("check box", name, within=within))


def approval(j):
    j.use_fingerprint()
    j.start()
    au = Audit(j)
    j.window(name="Quorvantel AI Pro")
    j.focus_window("Quorvantel AI Pro")

    # The vault: its notices accepted, then created with a master password.
    j.key("ctrl+shift+b")
    vault = j.window(name_has="Bóveda")
    consent = j.find("check box", name_has="He leído estos avisos", within=vault)
    au.read("vault notices", vault)
    j.press(consent)
    j.press(j.find("push button", "Acepto y continuar", within=vault, states=("enabled",)))
    j.find(None, "Crea tu bóveda", within=vault)
    au.read("vault setup", vault)
    j.focus_window("Bóveda segura")
    j.click(j.find("password text", "Contraseña maestra", within=vault))
    j.type_text(PASSWORD)
    j.key("Tab")
    j.type_text(PASSWORD)
    j.press(j.find("push button", "Crear bóveda", within=vault, states=("enabled",)))
    add = j.find("push button", "Añadir", within=vault, timeout=90)
    au.read("vault content", vault)

    # The fingerprint, as the vault offers it once it is open.
    j.press(j.find("push button", "Activar huella", within=vault))
    j.wait_gone("push button", "Activar huella", within=vault, timeout=60)

    # A password for agents.
    j.press(add)
    j.press(j.find("menu item", "Contraseña"))
    editor = j.window(name="Contraseña")
    au.read("vault editor", editor)
    j.focus_window("Contraseña")
    j.click(j.find("text", "Nombre", within=editor))
    j.type_text("demo")
    j.click(j.find("password text", "Contraseña", within=editor))
    j.type_text(SECRET)
    j.press(j.find("check box", "Disponible para Claude y Codex (usar sin ver)", within=editor))
    j.press(j.find("push button", "Guardar", within=editor, states=("enabled",)))
    j.find("list item", name_has="demo", within=vault, timeout=60)

    # Agents allowed, in the vault's security window.
    j.press(j.find("push button", "Seguridad de la bóveda", within=vault))
    security = j.window(name="Seguridad de la bóveda")
    check(checked(j, "Desbloquear con huella", security), "the fingerprint does not show as turned on")
    au.read("vault security", security)
    j.press(j.find("check box", "Permitir que pidan usar secretos", within=security))
    wait_for(lambda: checked(j, "Permitir que pidan usar secretos", security), message="agents stay refused")
    j.press(j.find("push button", "Cerrar", within=security))
    j.wait_gone("dialog", "Seguridad de la bóveda")

    # An agent asks, from its project folder.
    project = j.path("proyecto")
    os.makedirs(project, exist_ok=True)
    agent = j.spawn([j.program, "boveda", "usar", "demo", "--env", "TOKEN", "--", "sh", "-c", "echo $TOKEN"],
                    log="agent", cwd=project)
    window = j.window(name="Petición de un agente", timeout=60)
    j.find(None, "Un agente quiere usar un secreto de tu bóveda", within=window)
    heard = [a11y.name(a) for a in a11y.walk(window) if "showing" in a11y.states(a)]
    for row in ("Secreto: demo", "Se entrega: $TOKEN", "Programa: /usr/bin/sh", "Carpeta: ~/proyecto"):
        check(any(n.startswith(row) for n in heard), "a screen reader does not hear %r: %r" % (row, heard))
    command = j.find("text", "Comando completo", within=window)
    j.wait_text(command, "sh -c 'echo $TOKEN'")
    check(not any(SECRET in n for n in heard), "the approval shows the secret")
    au.read("agent request", window)
    j.screenshot("agent-request")

    j.press(j.find("push button", "Rechazar", within=window))
    status = j.wait_exit(agent, timeout=60)
    with open(os.path.join(j.artifacts, "agent.log"), encoding="utf-8") as f:
        said = f.read()
    check(status != 0, "the refused command ended with status 0: %r" % said)
    check("rechazó" in said, "the command does not say it was refused: %r" % said)
    check(SECRET not in said, "the refused command printed the secret")
    j.wait_gone(None, "Petición de un agente")

    # Asked again and allowed with the finger: the program gets the secret,
    # the agent only what the program prints.
    check_token = 'test "$TOKEN" = "%s" && echo coincide' % SECRET
    agent = j.spawn([j.program, "boveda", "usar", "demo", "--env", "TOKEN", "--", "sh", "-c", check_token],
                    log="agent-allowed", cwd=project)
    window = j.window(name="Petición de un agente", timeout=60)
    j.press(j.find("push button", "Permitir con huella", within=window))
    status = j.wait_exit(agent, timeout=90)
    with open(os.path.join(j.artifacts, "agent-allowed.log"), encoding="utf-8") as f:
        said = f.read()
    check(status == 0 and "coincide" in said, "the allowed program did not get the secret (%d): %r" % (status, said))
    j.wait_gone(None, "Petición de un agente")

    check(au.seen > 100, "the audit read only %d objects" % au.seen)
    check(not au.problems, "%d problems:\n  %s" % (len(au.problems), "\n  ".join(au.problems)))


if __name__ == "__main__":
    qvjourney.run(approval, timeout=280)
