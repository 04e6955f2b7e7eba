#!/usr/bin/env bash
# Installs what building and running (and, with --test, testing and the
# benchmarks) need on Debian 12:
# the Debian packages that are missing, and for tests the real AI command-line
# tools from the npm registry into tests/tools/node_modules.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

# Building: the compiler and build tools, and every library the program links
# (Qt's modules and the others; libsecret, Nautilus' extension interface and
# Qt Multimedia for the keyring, file-manager and sound code).
build_pkgs=(cmake g++ git ninja-build pkg-config
  libgl-dev libicu-dev libnautilus-extension-dev libqt6opengl6-dev libsecret-1-dev libsimdjson-dev libssl-dev libvterm-dev zlib1g-dev
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev qt6-l10n-tools qt6-multimedia-dev qt6-pdf-dev qt6-svg-dev
  qt6-tools-dev qt6-tools-dev-tools)
# Running: the SVG icon and image plugins, Qt's own Spanish texts (standard
# dialogs and buttons), and fonts for what the AI tools and their users print
# beside the monospaced DejaVu: symbols and arrows (Symbola, e.g. the "⏵⏵" of
# claude's status line), colour emoji (Noto Color Emoji) and Chinese, Japanese
# and Korean text (WenQuanYi Micro Hei, a twentieth of the size of Noto CJK).
# Playing sound and video in the preview: GStreamer's plugins for mp4, mov,
# m4a, aac, mp3, wav and aiff; webp, tiff and icns images through Qt's
# image-format plugins. The freedesktop type database for the "Abrir con…"
# lists (shared-mime-info).
run_pkgs=(fonts-dejavu-core fonts-noto-color-emoji fonts-symbola fonts-wqy-microhei libqt6svg6 qt6-translations-l10n
  qt6-image-formats-plugins shared-mime-info
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav)
# Testing: GoogleTest; the programs the tests start (the shell tools, git,
# tmux, vim, zip for the self-test's ZIP checks, systemd-analyze for the timer
# units, desktop-file-validate for the desktop entries); clang with its
# sanitizer and fuzzer runtimes for the ZIP reader's fuzz target; an X server,
# a session bus and a keyring for the window tests (xprop, xwininfo to read
# windows back); clang-format for the format check; jq as the JSON anchor of
# the developer-tools benchmark; certificates for npm; for the journeys over
# the whole program the accessibility bus, Debian's Python with its AT-SPI
# bindings, xdotool to press keys through XTest and xkbcomp for their keymap;
# the X client library of the window benchmark.
test_pkgs=(libgtest-dev libgmock-dev
  ca-certificates desktop-file-utils jq systemd tmux vim-nox zip
  clang clang-format libclang-rt-14-dev
  dbus dbus-daemon gnome-keyring libglib2.0-bin x11-utils x11-xkb-utils xauth xvfb
  at-spi2-core python3 python3-gi python3-pyatspi gir1.2-atspi-2.0 xdotool libxcb1-dev)

want=("${build_pkgs[@]}" "${run_pkgs[@]}")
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
