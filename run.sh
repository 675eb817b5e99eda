#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the release programs and starts peltaro.
# Arguments are passed on to it ("/StartUp" starts it hidden in the notification area).
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
peltaro_install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELTARO_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec build/bin/peltaro "$@"
