#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A session whose answer is 15,000 characters long (39 paragraphs and
code blocks): "Conversación" shows it whole, and scrolling the transcript
to its end with the wheel and End brings the last line of the last code
block onto the screen."""

import json
import os

import qvjourney
from qvjourney import a11y, check, wait_for

SID = "9c4a3f5d-4444-4dae-8f4b-000000000001"
PROMPT = "Explícame el cambio completo"
LAST_LINE = 'print("última línea del último bloque")'


def answer():
    text = ""
    for p in range(39):
        text += ("Párrafo %d: la respuesta explica con detalle cada paso del cambio y por qué se hace así. " % (p + 1)) * 3
        text += "\n\n"
        if p % 10 == 9 or p == 38:
            text += "```python\n" + "".join("resultado_%d = calcular(%d, margen=%d)\n" % (l, l, l) for l in range(20))
            if p == 38:
                text += LAST_LINE + "\n"
            text += "```\n\n"
    while len(text) < 15000:
        text = "Contexto. " + text
    return text


def inside(inner, outer):
    x, y, w, h = inner
    ox, oy, ow, oh = outer
    return w > 0 and h > 0 and oy <= y and y + h <= oy + oh


def long_answer_to_the_end(j):
    cwd = j.path("proyecto")
    os.makedirs(cwd, exist_ok=True)
    text = answer()
    check(len(text) >= 15000, "the answer is only %d characters" % len(text))
    lines = [
        {"type": "user", "sessionId": SID, "cwd": cwd, "timestamp": "2026-01-02T10:00:00.000Z",
         "message": {"role": "user", "content": PROMPT}},
        {"type": "assistant", "sessionId": SID, "cwd": cwd, "timestamp": "2026-01-02T10:00:05.000Z",
         "message": {"role": "assistant", "content": [{"type": "text", "text": text}]}},
    ]
    j.write(".claude/projects/%s/%s.jsonl" % (cwd.replace("/", "-"), SID),
            "".join(json.dumps(l, ensure_ascii=False) + "\n" for l in lines))
    j.start()
    window = j.window(name_has="Quorvantel")
    sessions = j.find("list", "Sesiones nuevas", within=window)
    j.click(j.find("list item", PROMPT, within=sessions))
    j.press(j.find("page tab", "Conversación", within=window))
    column = j.find(name="Conversación", role="filler", within=window)
    j.find(name_has="Bloque de código", within=column)
    j.screenshot("top")

    # The wheel over the answer moves the whole transcript.
    x, y, w, h = a11y.extents(column)
    j.xdotool("mousemove", str(x + w // 2), str(y + h // 2))
    first = a11y.extents(j.find(name_has="Bloque de código", within=column))
    j.xdotool("click", "--repeat", "5", "--delay", "50", "5")
    wait_for(lambda: a11y.extents(j.find(name_has="Bloque de código", within=column))[1] < first[1],
             message="the wheel over the answer did not scroll the transcript")

    # End goes to the end: the last code block, and its last line, in sight.
    j.click(column)
    j.key("End")

    def last_block_in_sight():
        blocks = j.find_all(name_has="Bloque de código", within=column)
        if not blocks:
            return False
        last = max(blocks, key=lambda b: a11y.extents(b)[1])
        return inside(a11y.extents(last), a11y.extents(column))

    wait_for(last_block_in_sight, message="the last code block is not on screen at the end")
    j.screenshot("end")


if __name__ == "__main__":
    qvjourney.run(long_answer_to_the_end)
