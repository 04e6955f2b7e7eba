#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A session is selected; its log grows by two turns (as a resumed tool
writes them); "Actualizar" rescans and the header says "3 mensajes tuyos"
and the row "3 msj" without selecting anything again."""

import json
import os

import qvjourney

SID = "8b3f2e4c-3333-4c9d-9e3a-000000000001"
PROMPT = "Prepara la migración de la base de datos"


def line(kind, cwd, minute, text):
    ts = "2026-01-02T10:%02d:00.000Z" % minute
    if kind == "user":
        return {"type": "user", "sessionId": SID, "cwd": cwd, "timestamp": ts,
                "message": {"role": "user", "content": text}}
    return {"type": "assistant", "sessionId": SID, "cwd": cwd, "timestamp": ts,
            "message": {"role": "assistant", "content": [{"type": "text", "text": text}]}}


def rescan_updates_header(j):
    cwd = j.path("proyecto")
    os.makedirs(cwd, exist_ok=True)
    log = ".claude/projects/%s/%s.jsonl" % (cwd.replace("/", "-"), SID)
    turns = [line("user", cwd, 0, PROMPT), line("assistant", cwd, 1, "Listo el plan.")]
    j.write(log, "".join(json.dumps(l, ensure_ascii=False) + "\n" for l in turns))
    j.start()
    window = j.window(name_has="Quorvantel")
    sessions = j.find("list", "Sesiones nuevas", within=window)
    j.click(j.find("list item", PROMPT, within=sessions))
    detail = j.find(name="Detalle de la sesión", within=window)
    j.find("label", "1 mensaje tuyo", within=detail)

    turns += [line("user", cwd, 2, "Añade los índices"), line("assistant", cwd, 3, "Añadidos."),
              line("user", cwd, 4, "Y la vuelta atrás"), line("assistant", cwd, 5, "Hecha.")]
    with open(j.path(log), "a", encoding="utf-8") as f:
        for l in turns[2:]:
            f.write(json.dumps(l, ensure_ascii=False) + "\n")
    j.press(j.find("push button", "Actualizar", within=window))
    j.find("label", "3 mensajes tuyos", within=detail)
    j.find("label", "Lo que pediste en esta sesión (3)", within=detail, showing=False)
    # Still the same session's detail, updated in place.
    j.find("label", PROMPT, within=detail)
    j.screenshot("after-rescan")


if __name__ == "__main__":
    qvjourney.run(rescan_updates_header)
