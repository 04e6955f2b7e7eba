# SPDX-License-Identifier: GPL-3.0-or-later
"""Reading and using the accessible tree (AT-SPI through pyatspi).

Objects are pyatspi accessibles. Roles are written as pyatspi names them,
"push button", "frame", "page tab", "terminal" (case, spaces and
underscores do not matter: "PUSH_BUTTON" works too). Nothing here waits:
Journey.find() and friends wait with these.
"""

import time

import pyatspi
from gi.repository import GLib

# Calls into the program may take long on a loaded machine.
pyatspi.setTimeout(20000, 60000)


def _norm(role):
    return role.replace("_", " ").strip().lower()


def pump():
    """Handles the bus messages that arrived (events the library listens to)."""
    ctx = GLib.MainContext.default()
    for _ in range(200):
        if not ctx.iteration(False):
            break


def role(acc):
    try:
        return acc.getRoleName()
    except Exception:
        return "?"


def name(acc):
    try:
        return acc.name or ""
    except Exception:
        return ""


def description(acc):
    try:
        return acc.description or ""
    except Exception:
        return ""


def states(acc):
    """State names ("focused", "checked", "showing", ...) as a set."""
    try:
        return {pyatspi.stateToString(s) for s in acc.getState().getStates()}
    except Exception:
        return set()


def children(acc):
    try:
        return [c for c in (acc.getChildAtIndex(i) for i in range(acc.childCount)) if c is not None]
    except Exception:
        return []


def walk(root, max_depth=60):
    """Every object under `root` (itself first), depth first."""
    stack = [(root, 0)]
    while stack:
        acc, depth = stack.pop()
        yield acc
        if depth < max_depth:
            stack.extend((c, depth + 1) for c in reversed(children(acc)))


def matches(acc, role_name=None, name_is=None, name_has=None, description_has=None, states_all=()):
    if role_name is not None and _norm(role(acc)) != _norm(role_name):
        return False
    if name_is is not None and name(acc) != name_is:
        return False
    if name_has is not None and name_has.lower() not in name(acc).lower():
        return False
    if description_has is not None and description_has.lower() not in description(acc).lower():
        return False
    if states_all and not set(states_all) <= states(acc):
        return False
    return True


def text(acc):
    """The text of an object with the Text interface (a field, a label, a
    terminal's screen); its name when it has none."""
    try:
        t = acc.queryText()
        return t.getText(0, t.characterCount)
    except NotImplementedError:
        return name(acc)
    except Exception:
        return ""


def set_text(acc, value):
    """Replaces the text of an editable object (the EditableText interface)."""
    acc.queryEditableText().setTextContents(value)


def _action_names(a, i):
    names = [a.getName(i)]
    try:
        names.append(a.getLocalizedName(i))
    except Exception:  # Qt answers only the plain name
        pass
    return names


def actions(acc):
    """The names of the object's actions ("Press", "SetFocus", ...)."""
    try:
        a = acc.queryAction()
    except NotImplementedError:
        return []
    return [a.getName(i) for i in range(a.nActions)]


def do_action(acc, action):
    """Runs the action named `action` ("Press", "Toggle", "SetFocus",
    "ShowMenu", ..., the plain or the localized name, any case). Returns
    False when the object has no such action."""
    try:
        a = acc.queryAction()
    except NotImplementedError:
        return False
    wanted = action.lower()
    for i in range(a.nActions):
        if wanted in (n.lower() for n in _action_names(a, i)):
            a.doAction(i)
            return True
    return False


def extents(acc):
    """(x, y, width, height) on the screen."""
    e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def grab_focus(acc):
    return bool(acc.queryComponent().grabFocus())


def applications():
    desktop = pyatspi.Registry.getDesktop(0)
    return children(desktop)


def application_of(pid):
    for app in applications():
        try:
            if app.get_process_id() == pid:
                return app
        except Exception:
            continue
    return None


def no_cache(app):
    """Every read goes to the program: the library's cache follows changes
    only through events, which a polling journey may not have handled."""
    try:
        app.set_cache_mask(0)
    except Exception:
        pass
    try:
        app.clear_cache()
    except Exception:
        pass


def _one_line(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n")


def describe(acc):
    """One line: role "name" (description) [states]; line breaks as \\n."""
    line = "%s \"%s\"" % (role(acc), _one_line(name(acc)))
    d = description(acc)
    if d:
        line += " (%s)" % _one_line(d)
    st = sorted(states(acc) & {"focused", "checked", "selected", "showing", "visible", "enabled", "sensitive",
                               "pressed", "expanded", "active", "editable", "focusable", "modal"})
    if st:
        line += " [%s]" % ", ".join(st)
    return line


def dump(root, max_depth=60, seconds=None):
    """The tree under `root` as indented text, one object a line; cut after
    `seconds` (a program that stopped answering makes every call wait)."""
    lines = []
    deadline = None if seconds is None else time.monotonic() + seconds

    def visit(acc, depth):
        if deadline is not None and time.monotonic() > deadline:
            return False
        lines.append("  " * depth + describe(acc))
        if depth < max_depth:
            for c in children(acc):
                if not visit(c, depth + 1):
                    return False
        return True

    if not visit(root, 0):
        lines.append("... (cut after %s s: the program answers too slowly)" % seconds)
    return "\n".join(lines)


def set_timeout(ms):
    """How long one call into the program may take."""
    pyatspi.setTimeout(ms, max(ms, 60000))
