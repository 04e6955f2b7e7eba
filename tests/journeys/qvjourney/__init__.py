# SPDX-License-Identifier: GPL-3.0-or-later
"""The journey harness: the real program, driven as a user drives it.

A journey is a Python script in tests/journeys/ that ends with

    if __name__ == "__main__":
        qvjourney.run(my_journey)

where my_journey(j) gets a Journey: a throw-away home, a private X server,
session bus and accessibility bus, recording stand-ins of `claude` and
`codex`, and the helpers to start the program, find and use its controls
through the accessible tree, press keys, read files and processes, and take
screenshots. See README.md beside this package.
"""

import json
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

from . import a11y, procs, screenshot

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))

DEFAULT_TIMEOUT = 30.0
SKIP_CODE = 77

# Variables of the runner's environment that would lead the program, the AI
# tools or git past the throw-away home (the same list the C++ tests' sandbox
# removes), and those of the runner's own desktop session.
HOST_ONLY = (
    "CODEX_HOME", "CLAUDE_CONFIG_DIR", "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL",
    "CLAUDE_CODE_OAUTH_TOKEN", "OPENAI_API_KEY", "OPENAI_BASE_URL", "GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY", "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_NAMESPACE", "GIT_CONFIG",
    "GIT_CONFIG_PARAMETERS", "GIT_CONFIG_COUNT",
    "DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS",
    "DBUS_SYSTEM_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "NO_AT_BRIDGE", "SESSION_MANAGER", "DESKTOP_STARTUP_ID",
    "XDG_ACTIVATION_TOKEN",
    "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "GNOME_DESKTOP_SESSION_ID",
    "KDE_FULL_SESSION", "SSH_AUTH_SOCK", "GPG_AGENT_INFO", "TERM_PROGRAM", "TMUX", "STY",
)


class JourneyFailure(AssertionError):
    """A check of the journey failed."""


class JourneyTimeout(JourneyFailure):
    """The journey ran longer than its own limit."""


class JourneySkipped(Exception):
    """What the journey needs is not installed here."""


def wait_for(predicate, timeout=DEFAULT_TIMEOUT, interval=0.2, message=None):
    """Calls predicate() until it returns something true and returns that;
    fails with `message` (or a generic one) after `timeout` seconds. Errors
    raised by the predicate count as "not yet"; the last one is reported."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        a11y.pump()
        try:
            value = predicate()
            if value:
                return value
        except JourneyFailure:
            raise
        except Exception as e:  # the object went away, the bus was busy, ...
            last_error = e
        if time.monotonic() >= deadline:
            text = message or "condition not met"
            if last_error is not None:
                text += " (last error: %r)" % (last_error,)
            raise JourneyFailure("%s after %.0f s" % (text, timeout))
        time.sleep(interval)


def check(condition, message):
    """Fails the journey with `message` unless `condition` holds."""
    if not condition:
        raise JourneyFailure(message)


def skip(reason):
    raise JourneySkipped(reason)


def _spanish_locale():
    try:
        names = subprocess.run(["locale", "-a"], capture_output=True, text=True, timeout=30).stdout.split()
    except (OSError, subprocess.SubprocessError):
        names = []
    for n in names:
        if n.lower().replace("-", "") in ("es_es.utf8",):
            return "es_ES.UTF-8"
    return "C.UTF-8"


def _read_line(fd, timeout, what):
    """One line from a pipe within `timeout` seconds."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise JourneyFailure("%s did not start within %.0f s" % (what, timeout))
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            chunk = os.read(fd, 256)
            if not chunk:
                raise JourneyFailure("%s ended before it was ready" % what)
            data += chunk
    return data.split(b"\n", 1)[0].decode().strip()


class Journey:
    """One journey's world. Attributes:

    root      the throw-away folder (removed at the end)
    home      HOME and QUORVANTEL_HOME (root/home)
    support   QUORVANTEL_SUPPORT (root/support)
    runtime   XDG_RUNTIME_DIR (root/run, 0700)
    env       the environment every program started here gets (a dict;
              change it before start() to change the program's)
    artifacts where screenshots, tree dumps and logs go (in the build folder)
    app       the running program's subprocess.Popen (after start())
    display   the X display, e.g. ":12"
    """

    def __init__(self, name, program, artifacts):
        self.name = name
        self.program = program
        self.artifacts = artifacts
        self.keep = os.environ.get("QV_JOURNEY_KEEP") == "1"
        self.root = tempfile.mkdtemp(prefix="qv-journey-%s-" % name)
        self.home = os.path.join(self.root, "home")
        self.support = os.path.join(self.root, "support")
        self.runtime = os.path.join(self.root, "run")
        self.records = os.path.join(self.home, ".journey", "tool-runs.jsonl")
        self.app = None
        self.display = None
        self._started = []  # every Popen started here, for the teardown
        self._infra = []  # Xvfb, the buses: ended last
        self._logs = []
        self._app_acc = None
        self._reaper = None
        self._screens = 0
        self._tools_dir = None
        self.model_api_port = None
        self._start_reaper()
        self._make_home()

    # ----- the world --------------------------------------------------------

    def _start_reaper(self):
        r, w = os.pipe()
        self._reaper = subprocess.Popen(
            [sys.executable, os.path.join(HERE, "reaper.py"), self.root, "1" if self.keep else "0"],
            stdin=r, start_new_session=True, close_fds=True)
        os.close(r)
        self._reaper_pipe = w

    def _make_home(self):
        for d in (self.home, self.support, os.path.join(self.home, ".config"),
                  os.path.join(self.home, ".local", "share"), os.path.join(self.home, ".local", "state"),
                  os.path.join(self.home, ".local", "bin"), os.path.join(self.home, ".cache"),
                  os.path.join(self.home, ".journey"), os.path.join(self.root, "tmp")):
            os.makedirs(d, exist_ok=True)
        os.makedirs(self.runtime, mode=0o700, exist_ok=True)
        os.chmod(self.runtime, 0o700)
        self.write(".gitconfig", "[user]\n\tname = Quorvantel Test\n\temail = test@quorvantel.invalid\n"
                                 "[init]\n\tdefaultBranch = main\n")
        env = {k: v for k, v in os.environ.items() if k not in HOST_ONLY and not k.startswith("QUORVANTEL_")
               and not k.startswith("QT_") and not k.startswith("QV_JOURNEY")}
        locale = _spanish_locale()
        env.update({
            procs.MARKER: self.root,
            "HOME": self.home,
            "QUORVANTEL_HOME": self.home,
            "QUORVANTEL_SUPPORT": self.support,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_STATE_HOME": os.path.join(self.home, ".local", "state"),
            "XDG_RUNTIME_DIR": self.runtime,
            "TMPDIR": os.path.join(self.root, "tmp"),
            "GIT_CONFIG_GLOBAL": os.path.join(self.home, ".gitconfig"),
            "GIT_CONFIG_NOSYSTEM": "1",
            "PATH": os.path.join(self.home, ".local", "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": locale,
            "LC_ALL": locale,
            "LANGUAGE": "es_ES:es",
            "SHELL": "/bin/bash",
            "GSETTINGS_BACKEND": "memory",
            "NO_AT_BRIDGE": None,
        })
        self.env = {k: v for k, v in env.items() if v is not None}
        self.install_standin("claude")
        self.install_standin("codex")

    def write(self, relative, content, mode=None):
        """Writes a file under the home (folders made as needed); returns its path."""
        path = os.path.join(self.home, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(content, bytes) else "w") as f:
            f.write(content)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def path(self, relative):
        """The absolute path of `relative` under the home."""
        return os.path.join(self.home, relative)

    def _log(self, label):
        os.makedirs(self.artifacts, exist_ok=True)
        path = os.path.join(self.artifacts, "%s.log" % label)
        n = 1
        while path in self._logs:
            n += 1
            path = os.path.join(self.artifacts, "%s-%d.log" % (label, n))
        self._logs.append(path)
        return open(path, "wb")

    def _popen(self, argv, infra=False, env=None, log=None, **kw):
        out = self._log(log or os.path.basename(argv[0]))
        kw.setdefault("stdout", out)
        kw.setdefault("stderr", subprocess.STDOUT)
        kw.setdefault("cwd", self.home)
        kw.setdefault("stdin", subprocess.DEVNULL)
        p = subprocess.Popen(argv, env=env or self.env, start_new_session=True, **kw)
        out.close()
        (self._infra if infra else self._started).append(p)
        return p

    def _start_desktop(self):
        """Xvfb, the session bus and the accessibility bus."""
        fbdir = os.path.join(self.root, "screen")
        os.makedirs(fbdir, exist_ok=True)
        self._fbdir = fbdir
        r, w = os.pipe()
        self._popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1440x900x24", "-nolisten", "tcp",
                     "-fbdir", fbdir, "-noreset"], infra=True, pass_fds=[w], log="xvfb")
        os.close(w)
        try:
            self.display = ":" + _read_line(r, 60, "Xvfb")
        finally:
            os.close(r)
        self.env["DISPLAY"] = self.display
        self._letters_on_keys()

        r, w = os.pipe()
        self._popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=unix:dir=" + self.runtime,
                     "--print-address=%d" % w], infra=True, pass_fds=[w], log="dbus")
        os.close(w)
        try:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = _read_line(r, 60, "dbus-daemon")
        finally:
            os.close(r)

        launcher = "/usr/libexec/at-spi-bus-launcher"
        self._popen([launcher, "--launch-immediately"], infra=True, log="at-spi-bus-launcher")
        from gi.repository import Gio, GLib
        bus = Gio.DBusConnection.new_for_address_sync(
            self.env["DBUS_SESSION_BUS_ADDRESS"],
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

        def a11y_address():
            reply = bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                  GLib.VariantType.new("(s)"), Gio.DBusCallFlags.NONE, 10000, None)
            return reply.unpack()[0]

        address = wait_for(a11y_address, 60, 0.3, "the accessibility bus")
        self._session_bus = bus
        # This process reads the tree from the same buses; the program finds
        # the accessibility bus through the session bus, as on a desktop.
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.env["DBUS_SESSION_BUS_ADDRESS"]
        os.environ["AT_SPI_BUS_ADDRESS"] = address

    # Keys the server's US keymap leaves empty, each given one of the letters
    # the journeys type that it lacks (with its capital).
    _EXTRA_KEYS = (("I120", "ntilde", "Ntilde"), ("I149", "aacute", "Aacute"), ("I154", "eacute", "Eacute"),
                   ("I168", "iacute", "Iacute"), ("I178", "oacute", "Oacute"), ("I183", "uacute", "Uacute"),
                   ("I184", "udiaeresis", "Udiaeresis"), ("I217", "questiondown", "exclamdown"))

    def _letters_on_keys(self):
        """Puts the Spanish letters on keys of their own. xdotool types a
        letter missing from the keymap by binding it to a spare key for the
        one press and unbinding it at once; a loaded program that reads the
        keymap after the unbinding gets no letter at all."""
        path = os.path.join(self.root, "keymap.xkb")
        subprocess.run(["xkbcomp", "-w", "0", "-xkb", self.display, path], env=self.env, check=True,
                       timeout=60, stdin=subprocess.DEVNULL, capture_output=True)
        with open(path, encoding="utf-8") as f:
            text = f.read()
        start = text.index("xkb_symbols")
        end = text.index("\n};", start)
        keys = "".join("\n    key <%s> { [ %s, %s ] };" % k for k in self._EXTRA_KEYS)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text[:end] + keys + text[end:])
        subprocess.run(["xkbcomp", "-w", "0", path, self.display], env=self.env, check=True, timeout=60,
                       stdin=subprocess.DEVNULL, capture_output=True)

    # ----- the desktop's keyring and fingerprint reader ---------------------

    def use_fingerprint(self, fingers=("right-index-finger",), outcome="match"):
        """The desktop services the vault's fingerprint needs: the real
        gnome-keyring-daemon on the session bus, unlocked, and the stand-in of
        the fingerprint service (qv_fake_fprintd, named by $QV_FAKE_FPRINTD)
        with `fingers` enrolled, answering `outcome`; the same bus is the
        program's system bus. Call before start(); skips the journey when
        either is missing. Returns the stand-in's Popen (its log is
        artifacts/fprintd.log: one line per call it got)."""
        fake = os.environ.get("QV_FAKE_FPRINTD")
        if not fake or not os.access(fake, os.X_OK):
            skip("the fingerprint stand-in (QV_FAKE_FPRINTD) is not built")
        keyring = shutil.which("gnome-keyring-daemon")
        if keyring is None:
            skip("gnome-keyring-daemon is not installed")
        if self.display is None:
            self._start_desktop()
        bus = self.env["DBUS_SESSION_BUS_ADDRESS"]
        password = os.path.join(self.root, "keyring-password")
        with open(password, "w") as f:
            f.write("contraseña del llavero")
        with open(password) as stdin:
            self._popen([keyring, "--foreground", "--unlock", "--components=secrets"], infra=True,
                        log="gnome-keyring", stdin=stdin)

        def registered(name):
            from gi.repository import GLib
            reply = self._session_bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", GLib.Variant("(s)", (name,)),
                                                GLib.VariantType.new("(b)"), 0, 10000, None)
            return reply.unpack()[0]

        wait_for(lambda: registered("org.freedesktop.secrets"), 60, 0.3, "the keyring on the session bus")
        reader = self._popen([fake, "--address", bus, "--fingers", ",".join(fingers), "--outcome", outcome],
                             infra=True, log="fprintd")
        wait_for(lambda: registered("net.reactivated.Fprint"), 60, 0.3, "the fingerprint stand-in on the bus")
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = bus
        return reader

    # ----- the AI tools -----------------------------------------------------

    def install_standin(self, tool, real=None):
        """Puts the recording stand-in of `tool` ("claude", "codex") in
        ~/.local/bin, where the program's detection and the terminals find it.
        With `real` (a path) it records and then runs that program."""
        script = os.path.join(HERE, "standin_tool.py")
        if real:
            body = "exec /usr/bin/python3 '%s' --exec '%s' '%s' %s \"$@\"\n" % (script, real, self.records, tool)
        else:
            body = "exec /usr/bin/python3 '%s' '%s' %s \"$@\"\n" % (script, self.records, tool)
        self.write(os.path.join(".local", "bin", tool), "#!/bin/sh\n" + body, 0o755)

    def remove_tool(self, tool):
        """Leaves `tool` uninstalled (as far as the home goes)."""
        path = self.path(os.path.join(".local", "bin", tool))
        if os.path.exists(path):
            os.remove(path)

    def use_real_tools(self):
        """The real `claude` and `codex` (from $QV_TOOLS_DIR, else the source
        tree's tests/tools/node_modules/.bin) against the loopback stand-in of
        their model API, still recorded. Call before start(); skips the
        journey when the tools or node are missing."""
        tools = os.environ.get("QV_TOOLS_DIR") or os.path.join(SOURCE_DIR, "tests", "tools", "node_modules", ".bin")
        for tool in ("claude", "codex"):
            if not os.access(os.path.join(tools, tool), os.X_OK):
                skip("%s is not installed in %s" % (tool, tools))
        if shutil.which("node") is None:
            skip("node is not installed")
        r, w = os.pipe()
        self._popen(["node", os.path.join(SOURCE_DIR, "tests", "tools", "model-api", "server.js"),
                     "--log", os.path.join(self.root, "model-api.jsonl")], infra=True, stdout=w, log="model-api")
        os.close(w)
        try:
            line = _read_line(r, 60, "the model API stand-in")
        finally:
            os.close(r)
        check(line.startswith("listening "), "the model API stand-in said %r" % line)
        self.model_api_port = int(line.split()[1])
        self.env.update({
            "ANTHROPIC_BASE_URL": "http://127.0.0.1:%d" % self.model_api_port,
            "ANTHROPIC_API_KEY": "sk-test",
            "DISABLE_AUTOUPDATER": "1",
            "OPENAI_API_KEY": "sk-test",
        })
        self.write(os.path.join(".codex", "config.toml"),
                   'model = "gpt-5-codex"\nmodel_provider = "standin"\n[model_providers.standin]\n'
                   'name = "standin"\nbase_url = "http://127.0.0.1:%d/v1"\nwire_api = "responses"\n'
                   'env_key = "OPENAI_API_KEY"\n' % self.model_api_port)
        for tool in ("claude", "codex"):
            self.install_standin(tool, real=os.path.realpath(os.path.join(tools, tool)))
        self._tools_dir = tools

    def tool_runs(self, tool=None, event="start"):
        """What the tools recorded, oldest first: dicts with "tool", "event"
        ("start": "argv", "cwd", "env", "pid", "tty"; "input": "line")."""
        try:
            with open(self.records, encoding="utf-8") as f:
                entries = [json.loads(line) for line in f if line.strip()]
        except FileNotFoundError:
            return []
        return [e for e in entries if (tool is None or e["tool"] == tool) and (event is None or e["event"] == event)]

    def wait_tool_run(self, predicate=lambda e: True, tool=None, event="start", timeout=DEFAULT_TIMEOUT,
                      message=None):
        """The first recorded entry for which predicate(entry) holds, waited for."""
        return wait_for(lambda: next((e for e in self.tool_runs(tool, event) if predicate(e)), None), timeout,
                        message=message or "no %s record of %s" % (event, tool or "a tool"))

    # ----- the program ------------------------------------------------------

    def start(self, *args, timeout=120):
        """Starts the program (QuorvantelAI `args`) on the journey's desktop
        and waits until it shows in the accessible tree with a window.
        Returns its Popen (also self.app)."""
        if self.display is None:
            self._start_desktop()
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        self.app = self._popen([self.program, *args], env=env, log="app")
        self._app_acc = None
        wait_for(lambda: self.app.poll() is None and self.windows(), timeout,
                 message="the program (pid %d) showed no window in the accessible tree" % self.app.pid)
        return self.app

    def run_second(self, *args, timeout=60):
        """A later start of the program in the same world (it hands `args`
        over to the running one and leaves): runs it to the end and returns
        the subprocess.CompletedProcess (stdout and stderr as text)."""
        env = dict(self.env)
        env.update({"QT_QPA_PLATFORM": "xcb", "QT_ACCESSIBILITY": "1", "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
        return self.run([self.program, *args], timeout=timeout, env=env)

    def run(self, argv, timeout=60, env=None, cwd=None):
        """Runs any program in the journey's environment to its end (e.g.
        ["QuorvantelAI", "--list"] or git); returns the CompletedProcess."""
        try:
            return subprocess.run(argv, env=env or self.env, cwd=cwd or self.home, capture_output=True, text=True,
                                  timeout=timeout, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            raise JourneyFailure("%s did not finish within %.0f s" % (" ".join(argv), timeout))

    def spawn(self, argv, log=None, **kw):
        """Starts any program in the journey's environment in the background
        (ended by the teardown); returns its Popen."""
        return self._popen(list(argv), log=log, **kw)

    def wait_exit(self, proc=None, timeout=DEFAULT_TIMEOUT):
        """Waits for `proc` (default: the program) to end; returns its exit code."""
        proc = proc or self.app
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise JourneyFailure("pid %d still runs after %.0f s" % (proc.pid, timeout))

    def home_processes(self):
        """(pid, argv) of every live process of the journey except the X
        server and the buses: the program, its helpers, terminals and tools."""
        infra = {p.pid for p in self._infra}
        out = []
        for pid in procs.journey_pids(self.root, exclude=infra | {self._reaper.pid}):
            argv = procs.cmdline(pid)
            if argv and not any(os.path.basename(argv[0]).startswith(n)
                                for n in ("dbus-daemon", "at-spi", "Xvfb")):
                out.append((pid, argv))
        return out

    # ----- the accessible tree ----------------------------------------------

    def application(self, timeout=DEFAULT_TIMEOUT):
        """The program's accessible application object."""
        check(self.app is not None, "the program was not started")
        wait_for(lambda: self.windows() or self._app_acc, timeout,
                 message="the program is not on the accessibility bus")
        return self._app_acc

    def windows(self):
        """The program's top-level windows (frames, dialogs, ...) now."""
        if self._app_acc is None:
            app = a11y.application_of(self.app.pid)
            if app is None:
                return []
            a11y.no_cache(app)
            self._app_acc = app
        return a11y.children(self._app_acc)

    def focus_window(self, title):
        """Gives the keyboard focus to the program's X window titled `title`
        (there is no window manager to do it on a click)."""
        ids = self.xdotool("search", "--all", "--pid", str(self.app.pid), "--name",
                           "^%s$" % re.escape(title)).split()
        check(ids, "no X window titled %r" % title)
        self.xdotool("windowfocus", "--sync", ids[-1])

    def window(self, name=None, name_has=None, role=None, timeout=DEFAULT_TIMEOUT):
        """A top-level window by its title, waited for."""
        def found():
            return next((w for w in self.windows() if a11y.matches(w, role, name, name_has)), None)
        return wait_for(found, timeout, message="no window %r" % (name or name_has))

    def find_all(self, role=None, name=None, name_has=None, description_has=None, states=(), within=None,
                 showing=True):
        """Every object under `within` (default: the whole program) that
        matches: role, exact name, part of the name or the description
        (case-insensitive), all of `states`; only those showing on screen
        unless showing=False."""
        roots = [within] if within is not None else self.windows()
        wanted = tuple(states) + (("showing",) if showing else ())
        found = []
        for r in roots:
            found.extend(a for a in a11y.walk(r) if a11y.matches(a, role, name, name_has, description_has, wanted))
        return found

    def find(self, role=None, name=None, name_has=None, description_has=None, states=(), within=None, showing=True,
             timeout=DEFAULT_TIMEOUT):
        """The first object find_all() finds, waited for."""
        what = "%s %r" % (role or "object", name if name is not None else name_has)
        return wait_for(lambda: next(iter(self.find_all(role, name, name_has, description_has, states, within,
                                                        showing)), None),
                        timeout, message="no %s in the accessible tree" % what)

    def wait_gone(self, role=None, name=None, name_has=None, within=None, timeout=DEFAULT_TIMEOUT):
        """Waits until nothing matches any more (a sheet closed, a row left)."""
        wait_for(lambda: not self.find_all(role, name, name_has, within=within), timeout,
                 message="%s %r is still there" % (role or "object", name or name_has))

    def wait_text(self, acc, contains, timeout=DEFAULT_TIMEOUT):
        """Waits until the text of `acc` (a11y.text) contains `contains`;
        returns the whole text."""
        return wait_for(lambda: contains in a11y.text(acc) and a11y.text(acc), timeout,
                        message="%r never showed in %s" % (contains, a11y.describe(acc)))

    def focused(self):
        """The object that has the keyboard focus (None when none has)."""
        for w in self.windows():
            for a in a11y.walk(w):
                if "focused" in a11y.states(a):
                    return a
        return None

    def act(self, acc, action="Press"):
        """Runs an accessible action on `acc` (see a11y.do_action)."""
        check(a11y.do_action(acc, action),
              "%s has no action %r (it has %r)" % (a11y.describe(acc), action, a11y.actions(acc)))

    def press(self, acc):
        """What a click does: the object's "Press" action, or for a menu
        title its "ShowMenu", for a check box or switch its "Toggle"."""
        names = [n.lower() for n in a11y.actions(acc)]
        for action in ("press", "showmenu", "toggle"):
            if action in names:
                return self.act(acc, action)
        self.act(acc, "Press")

    def menu(self, *path, within=None):
        """Opens a menu of a menu bar and runs an item, as a click on each
        does: j.menu("Archivo", "Nueva sesión…"); a longer path goes
        through submenus."""
        item = self.find("menu item", path[0], within=within)
        self.press(item)
        for name in path[1:]:
            item = self.find("menu item", name, within=item)
            self.press(item)

    # ----- keyboard, pointer, screen ----------------------------------------

    def xdotool(self, *args, timeout=30):
        r = self.run(["xdotool", *args], timeout=timeout)
        check(r.returncode == 0, "xdotool %s failed: %s" % (" ".join(args), r.stderr.strip()))
        return r.stdout

    def key(self, *keys):
        """Presses keys through XTest, as a keyboard does: "ctrl+n", "Return",
        "Escape", "alt+a", "Down"... (X key names)."""
        self.xdotool("key", "--clearmodifiers", "--delay", "60", *keys)

    def type_text(self, text):
        """Types `text` through XTest, one key after another."""
        self.xdotool("type", "--clearmodifiers", "--delay", "40", "--", text)

    def click(self, acc, button=1):
        """Moves the pointer to the middle of `acc` and clicks."""
        x, y, w, h = a11y.extents(acc)
        self.xdotool("mousemove", str(x + w // 2), str(y + h // 2), "click", str(button))

    def screenshot(self, label="screen"):
        """The whole screen as artifacts/<label>.png; returns the path."""
        os.makedirs(self.artifacts, exist_ok=True)
        self._screens += 1
        path = os.path.join(self.artifacts, "%s.png" % label)
        return screenshot.save_screen(self._fbdir, path)

    def pixels(self, x, y, width, height):
        """The screen's pixels in a rectangle, as bytes to compare."""
        return screenshot.region(self._fbdir, x, y, width, height)

    def dump_tree(self, label="tree", seconds=60):
        """The program's accessible tree as text in artifacts/<label>.txt
        (cut after `seconds`); returns (path, text)."""
        os.makedirs(self.artifacts, exist_ok=True)
        text = "\n".join(a11y.dump(w, seconds=seconds) for w in self.windows()) if self.app is not None else ""
        path = os.path.join(self.artifacts, "%s.txt" % label)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text + "\n")
        return path, text

    # ----- the end ----------------------------------------------------------

    def _diagnose(self):
        print("---- journey %s failed; what it left:" % self.name, flush=True)
        if self.display is not None:
            try:
                print("screenshot: %s" % self.screenshot("failure"))
            except Exception as e:
                print("no screenshot: %r" % e)
        if self.app is not None and self.app.poll() is None:
            # A program that hangs must not hold up the teardown.
            a11y.set_timeout(2000)
            try:
                path, text = self.dump_tree("failure-tree", seconds=30)
                print("accessible tree: %s (its end:)" % path)
                print("\n".join(text.splitlines()[-80:]))
            except Exception as e:
                print("no accessible tree: %r" % e)
        for log in self._logs:
            if os.path.basename(log).startswith("app") and os.path.exists(log):
                with open(log, "rb") as f:
                    tail = f.read()[-4000:].decode("utf-8", "replace")
                print("program output (%s, its end):\n%s" % (log, tail))
        runs = self.tool_runs(event=None)
        if runs:
            print("tool records (%s, the last ones):" % self.records)
            for e in runs[-10:]:
                print("  " + json.dumps(e, ensure_ascii=False)[:400])
        if self.keep:
            print("home kept in %s" % self.root)
        sys.stdout.flush()

    def close(self, failed=False):
        """Ends everything the journey started and removes its folder."""
        try:
            if failed:
                self._diagnose()
        finally:
            self._end_all()

    def _end_all(self):
        for p in self._started:
            if p.poll() is None:
                try:
                    os.killpg(p.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        deadline = time.monotonic() + 15
        for p in self._started:
            try:
                p.wait(max(0.1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()
        # What the program left (tools, shells, helpers) while the desktop
        # still runs; then the desktop; then whatever is still there.
        for _ in range(5):
            left = [pid for pid, _argv in self.home_processes()]
            if not left:
                break
            procs.end_pids(left)
        for p in reversed(self._infra):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        procs.end_journey(self.root, exclude={self._reaper.pid}, grace=3.0)
        os.write(self._reaper_pipe, b"done")
        os.close(self._reaper_pipe)
        self._reaper.wait()
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)


_limit = [0]


def _raise_timeout(signum, frame):
    raise JourneyTimeout("the journey ran longer than its limit of %d s" % _limit[0])


def _raise_interrupt(signum, frame):
    raise JourneyFailure("the journey was ended by signal %d" % signum)


def run(journey, timeout=240):
    """Runs journey(j) with a fresh Journey and exits: 0 passed, 1 failed,
    77 skipped (ctest reports it as skipped). Arguments: the program's path
    and, optionally, the folder for artifacts (default: the build folder's
    journeys/<name>, beside the program)."""
    name = os.path.splitext(os.path.basename(sys.argv[0]))[0]
    if len(sys.argv) < 2:
        print("usage: %s PATH/TO/QuorvantelAI [ARTIFACTS-FOLDER]" % sys.argv[0], file=sys.stderr)
        sys.exit(2)
    program = os.path.abspath(sys.argv[1])
    base = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(program), "journeys")
    artifacts = os.path.join(os.environ.get("QV_JOURNEY_ARTIFACTS", base), name)
    shutil.rmtree(artifacts, ignore_errors=True)
    limit = int(os.environ.get("QV_JOURNEY_TIMEOUT", timeout))
    _limit[0] = limit
    signal.signal(signal.SIGTERM, _raise_interrupt)
    signal.signal(signal.SIGHUP, _raise_interrupt)
    signal.signal(signal.SIGALRM, _raise_timeout)
    signal.alarm(limit)
    j = None
    code = 1
    failure = None
    try:
        j = Journey(name, program, artifacts)
        print("journey %s: world in %s, artifacts in %s" % (name, j.root, artifacts), flush=True)
        journey(j)
        code = 0
        print("journey %s passed" % name)
    except JourneySkipped as e:
        code = SKIP_CODE
        print("journey %s skipped: %s" % (name, e))
    except BaseException as e:
        traceback.print_exc()
        failure = "%s: %s" % (type(e).__name__, e)
    finally:
        # The teardown has time of its own, not what was left of the limit.
        signal.alarm(120)
        if j is not None:
            try:
                j.close(failed=code == 1)
            except BaseException:
                traceback.print_exc()
                code = 1
        signal.alarm(0)
    if code == 1 and failure:
        print("journey %s failed: %s" % (name, failure))
    sys.stdout.flush()
    sys.exit(code)
