#!/usr/bin/env bash
# Sets up, builds and runs every test suite: C++ layers, the platform stand-in cases, the real
# window under Xvfb, and the page's own tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Tests start real windows and servers: a few at a time is what small CI machines take well.
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
ctest --test-dir build -j "$jobs" --output-on-failure "$@"
