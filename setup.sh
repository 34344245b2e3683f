#!/usr/bin/env bash
# Installs every Debian package Quorvel needs to build, run and test.
# Idempotent: does nothing when everything is already installed.
set -euo pipefail

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    libgtest-dev libgmock-dev libbenchmark-dev
    zlib1g-dev libminizip-dev
    libsdl2-dev libepoxy-dev libpng-dev libvorbis-dev
    libgl1-mesa-dri libegl-mesa0 mesa-utils
    xvfb xauth xdotool x11-apps imagemagick
    libx11-dev libxcomposite-dev
    clang-14 libclang-rt-14-dev
    libenet-dev libbullet-dev
    libfreetype-dev fonts-dejavu-core
)

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
