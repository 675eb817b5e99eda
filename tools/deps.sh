#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the programs and the tests need.
# Sourced by run.sh and test.sh; does nothing when everything is already there.
PELTARO_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libxcb1-dev libsdl2-dev libpugixml-dev libexpat1-dev
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libsm-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg locales-all tzdata
  fonts-dejavu-core
  xvfb xauth x11-utils xdotool trayer openbox imagemagick python3
)

peltaro_install_deps() {
  local missing=()
  for p in "${PELTARO_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}
