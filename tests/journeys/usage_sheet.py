#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""With one Claude session in the home, the toolbar's usage button names
the new tokens of both tools; clicked, it opens "Uso de IA" with the
session's tokens in the Claude card and the daily chart; Escape closes it,
and a second opening shows the same. Until then no sheet is on screen,
although one is made out of sight once the first reading is in. In the
sheet, "30 días" shows the month and "7 días" the week again: back on a
period, the sheet looks as it did there before, on screen."""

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
        if opening == "first":
            periods(j, sheet)
        j.key("Escape")
        j.wait_gone(name="Tokens nuevos por día")


def periods(j, sheet):
    """Switches the period through its buttons' press actions (the pointer
    stays where it was, so nothing is hovered anew) and compares the sheet
    on screen, above its footer (which tells the time of the reading), with
    what it showed on the same period before."""
    x, y, w, h = a11y.extents(sheet)
    area = (x, y, w, h - 90)
    # The chart, named as its heading: the one that is no label.
    chart = next(a for a in j.find_all(name="Tokens nuevos por día", within=sheet) if a11y.role(a) != "label")

    def settled(what):
        # Two looks a quarter of a second apart that agree: the sheet has
        # painted what it shows.
        last = [None]

        def same():
            now = j.pixels(*area)
            agree, last[0] = now == last[0], now
            return agree

        qvjourney.wait_for(same, interval=0.25, message="the sheet keeps changing on %s" % what)
        return last[0]

    def shown_on(days, label):
        button = j.find(name="Periodo: %s" % label, within=sheet)
        j.press(button)
        qvjourney.wait_for(lambda: "checked" in a11y.states(button), message="%s is not the chosen period" % label)
        pixels = settled(label)
        j.screenshot("usage-sheet-%d-dias" % days)
        return pixels

    week = settled("7 días")
    week_chart = j.pixels(*a11y.extents(chart))
    month = shown_on(30, "30 días")
    check(j.pixels(*a11y.extents(chart)) != week_chart, "the chart on \"30 días\" looks as it did on \"7 días\"")
    check(shown_on(7, "7 días") == week, "back on \"7 días\" the sheet does not look as it did there first")
    check(shown_on(30, "30 días") == month, "back on \"30 días\" the sheet does not look as it did there first")
    shown_on(7, "7 días")


if __name__ == "__main__":
    qvjourney.run(usage_sheet)
