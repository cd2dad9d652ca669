#!/usr/bin/env bash
# Sets up, builds and starts the launcher. Without a display it runs under a virtual one.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/rozavudi-launcher "$@"
fi
echo "No display found: starting the launcher under Xvfb."
exec xvfb-run -a build/rozavudi-launcher "$@"
