# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader's user needs of every window: each control named,
each segmented choice read as radio buttons with one chosen, each open menu
in the tree with its items named, each side window closed by a key."""

from . import a11y, check, wait_for

# What a screen reader's user moves to and acts on.
INTERACTIVE = {"push button", "push button menu", "toggle button", "check box", "radio button", "text",
               "password text", "entry", "list item", "tree item", "menu item", "check menu item",
               "radio menu item", "terminal", "combo box", "page tab", "spin button", "slider", "link"}

# The segmented choices of the program, by the names of their segments.
SEGMENTS = [
    ("Tema", ["Sistema", "Claro", "Oscuro"]),
    ("Modo", ["Normal", "Modo ahorro (beta)", "Modo mixto (beta)"]),
    ("periodo de uso", ["Periodo: Hoy", "Periodo: 7 días", "Periodo: 30 días"]),
    ("tipo de comentario", ["Un fallo", "Una idea de mejora", "Otra cosa"]),
]

class Audit:
    def __init__(self, j):
        self.j = j
        self.problems = []
        self.seen = 0

    def read(self, label, root=None):
        """Walks what shows of `root` (default: everything of the program)."""
        a11y.pump()
        roots = [root] if root is not None else self.j.windows()
        for r in roots:
            for acc in a11y.walk(r):
                st = a11y.states(acc)
                if "showing" not in st:
                    continue
                role = a11y.role(acc)
                self.seen += 1
                if role in INTERACTIVE and not a11y.name(acc).strip():
                    self.problems.append("%s: unnamed %s under %s" % (label, a11y.describe(acc),
                                                                      a11y.describe(acc.parent)))
        for what, names in SEGMENTS:
            # (a badge that only shows a choice's name is no segment)
            found = [a for r in roots for a in a11y.walk(r) if a11y.name(a) in names
                     and "showing" in a11y.states(a)
                     and (a11y.role(a) in INTERACTIVE or "focusable" in a11y.states(a))]
            if not found:
                continue
            wrong = [a11y.describe(a) for a in found if a11y.role(a) not in ("radio button", "page tab")]
            if wrong:
                self.problems.append("%s: the segments of %s are not radio buttons: %s" % (label, what, wrong))
            checked = [a for a in found if "checked" in a11y.states(a) or "selected" in a11y.states(a)]
            if len(checked) != 1:
                self.problems.append("%s: %d segments of %s are checked" % (label, len(checked), what))
        self.j.dump_tree(label)

    def menu(self, label, item):
        """An open menu: in the tree under the program, items named."""
        def shown():
            for w in self.j.windows():
                for acc in a11y.walk(w, max_depth=2):
                    if a11y.role(acc) in ("popup menu", "menu") and "showing" in a11y.states(acc) and \
                            any(a11y.name(c) == item for c in a11y.children(acc)):
                        return acc
            return None
        menu = wait_for(shown, message="%s: no open menu with %r in the accessible tree" % (label, item))
        for c in a11y.children(menu):
            if a11y.role(c) != "separator" and not a11y.name(c).strip():
                self.problems.append("%s: unnamed %s" % (label, a11y.describe(c)))
        return menu

    def closes(self, name, key, inside=None):
        """The side window named `name` (also its title, unless `inside`
        matches its title) closes with `key`."""
        if inside is not None:
            ids = self.j.xdotool("search", "--all", "--pid", str(self.j.app.pid), "--name", inside).split()
            check(ids, "no X window titled like %r" % inside)
            self.j.xdotool("windowfocus", "--sync", ids[-1])
        else:
            self.j.focus_window(name)
        self.j.key(key)
        wait_for(lambda: not [w for w in self.j.windows() if a11y.name(w) == name
                              and "showing" in a11y.states(w)],
                 message="%s stays open after %s" % (name, key))
