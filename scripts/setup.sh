#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need; skips what is there.
set -euo pipefail
packages=(cmake ninja-build g++ ccache pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev
          libuchardet-dev uchardet libmimalloc-dev
          libxml2-dev libzip-dev zlib1g-dev libssl-dev libgsf-1-dev
          libfontconfig-dev libfreetype-dev libharfbuzz-dev libcairo2-dev libturbojpeg0-dev libgif-dev
          fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-dejavu
          fonts-ipafont-mincho fonts-ipafont-gothic
          poppler-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
