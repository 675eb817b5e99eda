#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds and starts peltaro.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
peltaro_install_deps
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELTARO_TESTS=OFF
cmake --build build -j"$(nproc)"
exec build/bin/peltaro "$@"
