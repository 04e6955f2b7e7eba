# SPDX-License-Identifier: GPL-3.0-or-later
"""Processes that belong to one journey, found through /proc.

A process belongs to the journey whose throw-away folder is `root` when its
environment carries QV_JOURNEY_ROOT=<root> (everything the harness starts
does, and so does whatever they start unless it clears its environment) or
HOME inside it, or when its working folder or its executable lies inside it.
"""

import os
import signal
import time

MARKER = "QV_JOURNEY_ROOT"


def _inside(path, root):
    return path == root or path.startswith(root + "/")


def _environ(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            data = f.read()
    except OSError:
        return {}
    env = {}
    for item in data.split(b"\0"):
        key, sep, value = item.partition(b"=")
        if sep:
            env[key.decode("utf-8", "replace")] = value.decode("utf-8", "replace")
    return env


def _link(pid, name):
    try:
        return os.readlink("/proc/%d/%s" % (pid, name))
    except OSError:
        return ""


def cmdline(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return [a.decode("utf-8", "replace") for a in f.read().split(b"\0") if a]
    except OSError:
        return []


def is_zombie(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except (OSError, IndexError):
        return True


def belongs(pid, root):
    env = _environ(pid)
    if env.get(MARKER) == root or _inside(env.get("HOME", ""), root):
        return True
    return _inside(_link(pid, "cwd"), root) or _inside(_link(pid, "exe"), root)


def journey_pids(root, exclude=()):
    """Live (non-zombie) processes of the journey, this one and `exclude` left out."""
    skip = {os.getpid(), *exclude}
    pids = []
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        pid = int(name)
        if pid in skip or is_zombie(pid):
            continue
        if belongs(pid, root):
            pids.append(pid)
    return pids


def _signal(pid, sig):
    try:
        os.kill(pid, sig)
    except (ProcessLookupError, PermissionError):
        pass


def end_pids(pids, grace=5.0):
    """SIGTERM, then SIGKILL for what is still there after `grace` seconds."""
    pids = [p for p in pids if not is_zombie(p)]
    for pid in pids:
        _signal(pid, signal.SIGTERM)
    deadline = time.monotonic() + grace
    while pids and time.monotonic() < deadline:
        time.sleep(0.1)
        pids = [p for p in pids if os.path.exists("/proc/%d" % p) and not is_zombie(p)]
    for pid in pids:
        _signal(pid, signal.SIGKILL)


def end_journey(root, exclude=(), grace=5.0):
    """Ends every process of the journey, rounds until none is left (a
    process may start another while it is being ended)."""
    for _ in range(5):
        pids = journey_pids(root, exclude)
        if not pids:
            return
        end_pids(pids, grace)
