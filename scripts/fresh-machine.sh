#!/usr/bin/env bash
# Proves that the test command needs nothing this machine happens to have:
# makes a minimal Debian 12 root (debootstrap, variant minbase), clones the
# current commit of this checkout into it and runs the README's test command
# there as root, as CI does. Prints the test summary and exits with the test
# command's status. Needs root; takes about ten to fifteen minutes (it
# installs Qt and builds everything).
#
#   scripts/fresh-machine.sh            the root goes away at the end
#   QV_FRESH_KEEP=1 scripts/fresh-machine.sh   the root is kept (its folder is printed)
#   scripts/fresh-machine.sh --with fonts-noto-mono fonts-droid-fallback
#                                       those Debian packages are installed
#                                       first, as on a desktop that has them
#
# The Debian mirror is the one this machine's apt sources name; this
# machine's extra CA certificates and npm client settings are copied in so
# that the package registries answer inside as they do here. Uncommitted
# changes are not part of the clone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

usage() {
  echo "Uso: scripts/fresh-machine.sh [--with PAQUETE...]" >&2
}

# Extra Debian packages installed in the root before the test command.
extra=()
while (($#)); do
  case "$1" in
    --with)
      shift
      if ! (($#)) || [[ "$1" == -* ]]; then
        echo "fresh-machine.sh: --with necesita al menos un paquete." >&2
        usage
        exit 2
      fi
      while (($#)) && [[ "$1" != -* ]]; do
        if [[ ! "$1" =~ ^[a-z0-9][a-z0-9+.-]+$ ]]; then
          echo "fresh-machine.sh: «$1» no es un nombre de paquete de Debian." >&2
          exit 2
        fi
        extra+=("$1")
        shift
      done
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      echo "fresh-machine.sh: argumento desconocido «$1»." >&2
      usage
      exit 2
      ;;
  esac
done

if [[ $(id -u) -ne 0 ]]; then
  echo "fresh-machine.sh: hay que ejecutarlo como root (debootstrap, chroot y mount)." >&2
  exit 2
fi

# "URI suite" for every Debian bookworm entry of this machine's apt sources,
# in both the one-line and the deb822 format; disabled entries are skipped.
apt_entries() {
  local f
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f "$f" ]] || continue
    sed -e 's/#.*//' -e 's/\[[^]]*\]//' "$f" | awk '$1 == "deb" && $3 ~ /^bookworm/ { print $2, $3 }'
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [[ -f "$f" ]] || continue
    awk '
      function flush(   i, j, nu, ns, u, s) {
        if (types ~ /(^| )deb( |$)/ && enabled != "no") {
          nu = split(uris, u, " "); ns = split(suites, s, " ")
          for (i = 1; i <= nu; i++) for (j = 1; j <= ns; j++) if (s[j] ~ /^bookworm/) print u[i], s[j]
        }
        types = uris = suites = enabled = ""
      }
      /^[ \t]*#/ { next }
      /^[ \t]*$/ { flush(); next }
      { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^ +/, "")
        if (key == "types") types = $0; else if (key == "uris") uris = $0
        else if (key == "suites") suites = $0; else if (key == "enabled") enabled = tolower($0) }
      END { flush() }' "$f"
  done
}

mapfile -t entries < <(apt_entries | sort -u)
mirror=""
for e in "${entries[@]}"; do
  if [[ "${e#* }" == bookworm ]]; then
    mirror=${e%% *}
    break
  fi
done
if [[ -z "$mirror" ]]; then
  echo "fresh-machine.sh: las fuentes de apt de esta máquina no nombran ningún servidor de Debian 12 (bookworm)." >&2
  exit 2
fi

if ! command -v debootstrap >/dev/null 2>&1; then
  echo "Instalando debootstrap"
  env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 update -qq
  env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 install -y -qq --no-install-recommends debootstrap
fi

root=$(mktemp -d "${TMPDIR:-/var/tmp}/qv-fresh.XXXXXX")
root=$(cd "$root" && pwd -P)
# It becomes "/" inside: other accounts (the tests that drop to nobody) must
# be able to pass through it.
chmod 755 "$root"

# Every mount point at or below the root, deepest first.
mounts_below() {
  findmnt -rn -o TARGET | awk -v r="$root" '$0 == r || index($0, r "/") == 1' | sort -r
}

# The processes whose root is the new root: what the tests left running
# inside (a tool's background server, say), all started from this script.
inside() {
  local p
  for p in /proc/[0-9]*; do
    [[ "$(readlink "$p/root" 2>/dev/null)" == "$root" ]] && echo "${p#/proc/}"
  done
  return 0
}

stop_inside() {
  local pids i
  mapfile -t pids < <(inside)
  ((${#pids[@]})) || return 0
  kill -TERM "${pids[@]}" 2>/dev/null || true
  for ((i = 0; i < 50; ++i)); do
    mapfile -t pids < <(inside)
    ((${#pids[@]})) || return 0
    sleep 0.1
  done
  kill -KILL "${pids[@]}" 2>/dev/null || true
  sleep 0.5
}

cleanup() {
  local status=$? m
  trap - EXIT INT TERM HUP
  stop_inside
  while IFS= read -r m; do
    umount "$m" 2>/dev/null || umount -l "$m" || true
  done < <(mounts_below)
  if [[ -n "$(mounts_below)" ]]; then
    echo "fresh-machine.sh: quedan montajes bajo $root; no se borra nada:" >&2
    mounts_below >&2
  elif [[ "${QV_FRESH_KEEP:-0}" == 1 ]]; then
    echo "Raíz conservada en $root"
  else
    rm -rf --one-file-system "$root" || echo "fresh-machine.sh: no se pudo borrar del todo $root" >&2
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

echo "Creando una raíz mínima de Debian 12 en $root (servidor de las fuentes de apt de esta máquina)"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 || {
  tail -20 "$root.debootstrap.log" >&2
  rm -f "$root.debootstrap.log"
  exit 1
}
rm -f "$root.debootstrap.log"

# The same Debian entries as this machine (main, updates, security).
: >"$root/etc/apt/sources.list"
for e in "${entries[@]}"; do
  echo "deb ${e%% *} ${e#* } main" >>"$root/etc/apt/sources.list"
done
# No service is started from inside the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if [[ -d /usr/local/share/ca-certificates ]]; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp -a /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
fi
[[ -f /etc/npmrc ]] && cp /etc/npmrc "$root/etc/npmrc"

mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm"

# A clean clone of this checkout's current commit.
commit=$(git -C "$here" rev-parse HEAD)
git clone -q --no-checkout "$(git -C "$here" rev-parse --path-format=absolute --git-common-dir)" "$root/root/quorvantel"
git -C "$root/root/quorvantel" checkout -q --detach "$commit"
echo "Clon de $commit en /root/quorvantel"

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb \
    DEBIAN_FRONTEND=noninteractive PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

if ((${#extra[@]})); then
  echo "Instalando en la raíz: ${extra[*]}"
  in_root apt-get -o DPkg::Lock::Timeout=300 update -qq
  in_root apt-get -o DPkg::Lock::Timeout=300 install -y -qq "${extra[@]}"
fi

# The README's test command, as CI runs it.
log="$root/root/test.log"
set +e
chroot "$root" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 TERM=dumb CI=true \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL=$CMAKE_BUILD_PARALLEL_LEVEL} \
  /bin/bash -c 'cd /root/quorvantel && ./test.sh </dev/null' 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

echo
echo "=== Resumen en la raíz mínima de Debian 12 (commit $commit${extra[*]:+, con ${extra[*]}}) ==="
if grep -q 'tests passed' "$log"; then
  sed -n '/tests passed/,$p' "$log"
else
  tail -30 "$log"
fi
echo "Orden de pruebas: estado $status"
exit "$status"
