#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking morvane need. Idempotent:
# does nothing when every package is present.
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang-format
  libyaml-dev libcli11-dev libicu-dev libpq-dev libgtest-dev libbenchmark-dev
  clang libclang-rt-14-dev
  postgresql
  chromium nodejs npm openjdk-17-jre-headless
  help2man dpkg-dev man-db bash-completion
)

missing=()
for p in "${packages[@]}"; do
  # A nodejs package from outside Debian ships its own npm and conflicts with Debian's.
  [ "$p" = npm ] && command -v npm >/dev/null && continue
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
