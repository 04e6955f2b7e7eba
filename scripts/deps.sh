#!/usr/bin/env bash
# Installs what building (and, with --test, testing) needs on Debian 12:
# the Debian packages that are missing, and for tests the real AI command-line
# tools from the npm registry into tests/tools/node_modules.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

build_pkgs=(cmake ninja-build g++ pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-charts-dev qt6-pdf-dev qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools
  libgl-dev libvterm-dev libsimdjson-dev zlib1g-dev libssl-dev libicu-dev)
test_pkgs=(libgtest-dev libgmock-dev tmux xvfb xauth clang vim-nox dbus-daemon libglib2.0-bin jq)

want=("${build_pkgs[@]}")
if [[ "${1:-}" == "--test" ]]; then
  want+=("${test_pkgs[@]}")
  # Node.js may come from elsewhere than Debian (it then brings its own npm).
  command -v node >/dev/null 2>&1 || want+=(nodejs)
  command -v npm >/dev/null 2>&1 || want+=(npm)
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Instalando paquetes de Debian: ${missing[*]}"
  sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  # sudo resets the environment, so the front end is set through env; a
  # dpkg lock held by an unattended upgrade is waited for, not a failure.
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 \
    install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ "${1:-}" == "--test" ]]; then
  tools="$here/tests/tools"
  if [[ ! -x "$tools/node_modules/.bin/claude" || ! -x "$tools/node_modules/.bin/codex" ]]; then
    echo "Instalando las herramientas de IA para las pruebas (npm): @anthropic-ai/claude-code @openai/codex"
    (cd "$tools" && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
  fi
fi
