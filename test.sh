#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds with the sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source tools/deps.sh
peltaro_install_deps
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELTARO_SANITIZE=ON -DPELTARO_TESTS=ON
cmake --build build-test -j"$(nproc)"
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
