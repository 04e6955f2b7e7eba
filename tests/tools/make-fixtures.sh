#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Regenerates the real-tool transcripts under tests/data/catalogue/real/:
# runs the installed `claude` and `codex` command-line tools in a throw-away
# home against the loopback model stand-in (model-api/server.js) and copies
# the logs they write. Per tool, in non-interactive mode: one plain answer,
# one with a shell tool call followed by a second turn in the same session.
# Plus one interactive Claude Code session driven through tmux: a prompt,
# "/rename", a tool call and a typed message that starts with "<".
#
#   tests/tools/make-fixtures.sh            # writes tests/data/catalogue/real
#
# The home lives at a fixed path so that the recorded working folders are
# the same on every run: /tmp/quorvantel-fixtures/home/proyecto.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
bin="$here/node_modules/.bin"
out="$repo/tests/data/catalogue/real"
base=/tmp/quorvantel-fixtures
home="$base/home"
proj="$home/proyecto"

rm -rf "$base"
mkdir -p "$proj" "$home/.codex"
printf 'hola\n' > "$proj/LEEME.txt"
git -C "$proj" init -q -b main
git -C "$proj" -c user.name=t -c user.email=t@t commit -q --allow-empty -m inicio

node "$here/model-api/server.js" --log "$base/requests.jsonl" > "$base/port" &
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

run "$bin/claude" -p "Hola, ¿qué hace este proyecto?"
run "$bin/claude" -p --allowedTools=Bash "Lista los ficheros [[tool:ls]]"
run "$bin/claude" -p --continue "Gracias, ahora resume"
run "$bin/codex" exec --skip-git-repo-check "Hola codex, ¿qué hace este proyecto?"
run "$bin/codex" exec --skip-git-repo-check "Lista los ficheros [[tool:ls]]"
run "$bin/codex" exec --skip-git-repo-check resume --last "Gracias, ahora resume"

# Interactive Claude Code in tmux. The seeded settings skip the first-run
# screens (theme, trust of the folder, approval of the key).
cat > "$home/.claude.json" <<JSON
{"hasCompletedOnboarding":true,"theme":"dark","customApiKeyResponses":{"approved":["sk-fixture"],"rejected":[]},
 "projects":{"$proj":{"hasTrustDialogAccepted":true,"allowedTools":[]}}}
JSON
before=$(ls "$home"/.claude/projects/*/*.jsonl)
sock="quorvantel-fixtures-$$"
tmux -L "$sock" new-session -d -s c -x 150 -y 40 "cd '$proj' && env HOME='$home' ANTHROPIC_BASE_URL=http://127.0.0.1:$port \
  ANTHROPIC_API_KEY=sk-fixture DISABLE_AUTOUPDATER=1 '$bin/claude'; sleep 5"
trap 'kill $server 2>/dev/null || true; tmux -L "$sock" kill-server 2>/dev/null || true' EXIT
wait_for() { # pattern, files
  i=0
  until grep -q "$1" $2 2>/dev/null; do
    i=$((i + 1)); [ $i -lt 300 ] || { echo "timed out waiting for $1" >&2; exit 1; }
    sleep 0.1
  done
}
i=0
until tmux -L "$sock" capture-pane -p -t c | grep -q '❯'; do
  i=$((i + 1)); [ $i -lt 300 ] || { echo "claude did not start" >&2; exit 1; }
  sleep 0.1
done
tmux -L "$sock" send-keys -t c "Explícame el módulo de facturación" Enter
sleep 1
live=$(ls "$home"/.claude/projects/*/*.jsonl | grep -v -F "$before")
wait_for '"stop_reason"' "$live"
tmux -L "$sock" send-keys -t c "/rename Facturación" Enter
wait_for '"custom-title"' "$live"
tmux -L "$sock" send-keys -t c "Y ahora los tests [[tool:ls]]" Enter
wait_for '"tool_result"' "$live"
sleep 2
tmux -L "$sock" send-keys -t c "<div> no se ve en la factura" Enter
sleep 3
tmux -L "$sock" send-keys -t c "/exit" Enter
sleep 2

rm -rf "$out"
mkdir -p "$out/claude" "$out/codex"
cp "$home"/.claude/projects/*/*.jsonl "$out/claude/"
find "$home/.codex/sessions" -name '*.jsonl' -exec cp {} "$out/codex/" \;
ls -l "$out/claude" "$out/codex"
