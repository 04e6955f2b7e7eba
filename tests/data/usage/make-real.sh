#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Regenerates the real-tool logs under tests/data/usage/real/: runs the
# installed `claude` and `codex` in a throw-away home against the loopback
# model stand-in (tests/tools/model-api/server.js), which reports chosen
# token counts and, for Codex, two rate-limit windows, and copies the logs
# the tools write. Claude: one answer, then a tool call and its follow-up in
# a second session (several replies, each logged over one or more lines).
# Codex: one session of two turns, the second through "exec resume".
#
#   tests/data/usage/make-real.sh
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../../.." && pwd)
tools="$repo/tests/tools"
bin="$tools/node_modules/.bin"
out="$here/real"
base=/tmp/quorvantel-usage-fixtures
home="$base/home"
proj="$home/proyecto"

rm -rf "$base"
mkdir -p "$proj" "$home/.codex"

MODEL_API_CLAUDE_USAGE=1200,300,4500,80 MODEL_API_CODEX_USAGE=2000,1500,120 \
MODEL_API_CODEX_LIMITS=42.5:300:7200,91:10080 \
  node "$tools/model-api/server.js" > "$base/port" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
i=0
while ! grep -q listening "$base/port" 2>/dev/null; do
  i=$((i + 1)); [ $i -lt 100 ] || { echo "the model stand-in did not start" >&2; exit 1; }
  sleep 0.1
done
port=$(sed -n 's/^listening //p' "$base/port")

cat > "$home/.codex/config.toml" <<TOML
model = "gpt-5-codex"
model_provider = "standin"
[model_providers.standin]
name = "standin"
base_url = "http://127.0.0.1:$port/v1"
wire_api = "responses"
env_key = "OPENAI_API_KEY"
TOML

run() { (cd "$proj" && env HOME="$home" ANTHROPIC_BASE_URL="http://127.0.0.1:$port" ANTHROPIC_API_KEY=sk-fixture \
  OPENAI_API_KEY=sk-fixture DISABLE_AUTOUPDATER=1 "$@" < /dev/null > /dev/null 2>&1); }

run "$bin/claude" -p --model claude-sonnet-4-5 "Hola"
run "$bin/claude" -p --model claude-opus-4-1 --allowedTools=Bash "Lista los ficheros [[tool:ls]]"
run "$bin/codex" exec --skip-git-repo-check "Hola codex"
run "$bin/codex" exec --skip-git-repo-check resume --last "Lista los ficheros [[tool:ls]]"

rm -rf "$out"
mkdir -p "$out/claude" "$out/codex"
cp "$home"/.claude/projects/*/*.jsonl "$out/claude/"
find "$home/.codex/sessions" -name '*.jsonl' -exec cp {} "$out/codex/" \;
ls -l "$out/claude" "$out/codex"
