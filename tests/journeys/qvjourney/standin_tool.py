#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A recording stand-in of the `claude` and `codex` command-line tools.

Installed by the harness as ~/.local/bin/claude and ~/.local/bin/codex (small
shell wrappers that exec this file with the record file and the tool's name
first; with "--exec REAL" before them it records the start and then runs the
real tool REAL in its place). Every start
appends one JSON line to the record file: {"tool", "event": "start", "argv",
"cwd", "env", "pid"}; in the interactive mode every line typed into it adds
{"tool", "event": "input", "line", "pid"} and is echoed back as
"<tool> recibió: <line>", so a journey can check that typing reaches the tool.

  <tool> --version                 a version line
  claude auth status               {"loggedIn": true, ...} (signed in)
  codex login status               "Logged in using an API key"
  claude -p TEXT / codex exec TEXT one canned answer, then exit
  anything else                    the interactive mode: a banner, a prompt
                                   "<tool>> ", one echo per line, until
                                   end of input or "/exit"
"""

import json
import os
import sys
import time

# Variables worth seeing in a journey's checks; others are left out so the
# record stays small and free of the runner's own environment.
RECORDED_ENV = (
    "HOME", "PATH", "PWD", "TERM", "COLORTERM", "LANG", "LC_ALL", "SHELL",
    "CODEX_HOME", "CLAUDE_CONFIG_DIR", "CLAUDE_CODE_FORCE_SESSION_PERSISTENCE",
    "ANTHROPIC_API_KEY", "ANTHROPIC_BASE_URL", "OPENAI_API_KEY", "OPENAI_BASE_URL",
    "QUORVANTEL_HOME", "QUORVANTEL_SUPPORT",
)


def record(path, entry):
    entry.setdefault("time", time.time())
    line = json.dumps(entry, ensure_ascii=False) + "\n"
    # One write per line on an O_APPEND descriptor: lines of concurrent
    # starts never interleave.
    fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
    try:
        os.write(fd, line.encode("utf-8"))
    finally:
        os.close(fd)


def main():
    argv = sys.argv[1:]
    real = None
    if argv[0] == "--exec":
        real, argv = argv[1], argv[2:]
    record_file, tool, args = argv[0], argv[1], argv[2:]
    env = {k: os.environ[k] for k in RECORDED_ENV if k in os.environ}
    record(record_file, {"tool": tool, "event": "start", "argv": args, "cwd": os.getcwd(), "env": env,
                         "pid": os.getpid(), "tty": os.isatty(0), "real": real})
    if real:
        os.execv(real, [tool, *args])

    if args[:1] in (["--version"], ["-v"], ["-V"]):
        print("2.0.0 (Claude Code)" if tool == "claude" else "codex-cli 0.50.0")
        return 0
    if tool == "claude" and args[:2] == ["auth", "status"]:
        print(json.dumps({"loggedIn": True, "authMethod": "api_key", "apiProvider": "firstParty"}))
        return 0
    if tool == "codex" and args[:2] == ["login", "status"]:
        print("Logged in using an API key")
        return 0
    if "-p" in args or "--print" in args or args[:1] == ["exec"]:
        print("Respuesta de prueba de %s." % tool)
        return 0

    print("*** %s de prueba (stand-in) ***" % tool, flush=True)
    print("carpeta: %s" % os.getcwd(), flush=True)
    while True:
        sys.stdout.write("%s> " % tool)
        sys.stdout.flush()
        line = sys.stdin.readline()
        if not line:
            return 0
        line = line.rstrip("\r\n")
        record(record_file, {"tool": tool, "event": "input", "line": line, "pid": os.getpid()})
        if line.strip() in ("/exit", "/quit"):
            return 0
        print("%s recibió: %s" % (tool, line), flush=True)


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (KeyboardInterrupt, BrokenPipeError):
        sys.exit(130)
