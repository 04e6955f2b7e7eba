#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""With one Claude session in the home, the toolbar's usage button names
the new tokens of both tools; clicked, it opens "Uso de IA" with the
session's tokens in the Claude card and the daily chart; Escape closes it,
and a second opening shows the same. Until then no sheet is on screen,
although one is made out of sight once the first reading is in."""

import json
import time

import qvjourney
from qvjourney import a11y, check

SESSION = "5b1f3c2e-7d4a-4e0b-9c61-2a8f0d3e4b57"


def usage_sheet(j):
    at = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime(time.time() - 600))
    lines = [
        {"type": "user", "timestamp": at, "sessionId": SESSION, "cwd": j.home, "uuid": "u1",
         "message": {"role": "user", "content": "hola"}},
        {"type": "assistant", "timestamp": at, "sessionId": SESSION, "cwd": j.home, "uuid": "a1", "requestId": "r1",
         "message": {"id": "m1", "role": "assistant", "model": "claude-sonnet-4-5",
                     "content": [{"type": "text", "text": "hola"}],
                     "usage": {"input_tokens": 1200, "output_tokens": 300, "cache_read_input_tokens": 50}}},
    ]
    j.write(".claude/projects/-home-p/%s.jsonl" % SESSION, "".join(json.dumps(l) + "\n" for l in lines))
    j.start()
    window = j.window(name_has="Quorvantel")
    button = j.find(name_has="Claude 1,5 mil", within=window, timeout=60)
    check("ChatGPT 0" in a11y.name(button), "the usage button reads %r" % a11y.name(button))
    # The sheet made ahead stays out of sight: the main window is the only one.
    time.sleep(2)
    check(len(j.windows()) == 1, "windows on screen before the usage button is used: %d" % len(j.windows()))

    for opening in ("first", "again"):
        j.click(button)
        sheet = j.window(name="Uso de IA")
        j.find(name="Tokens nuevos por día", within=sheet)
        j.find("label", "1,5 mil", within=sheet)
        j.find(name="Periodo: 7 días", within=sheet)
        j.screenshot("usage-sheet-" + opening)
        j.key("Escape")
        j.wait_gone(name="Tokens nuevos por día")


if __name__ == "__main__":
    qvjourney.run(usage_sheet)
