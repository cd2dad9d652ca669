#!/usr/bin/env bash
# Installs what building and testing the launcher needs on Debian 12 (run as root), then
# configures and builds it into build/. Called by run-launcher.sh and run-tests.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config
  libwebkit2gtk-4.1-dev libgtk-3-dev libcurl4-openssl-dev libsodium-dev nlohmann-json3-dev libbrotli-dev
  libjpeg-dev libwebp-dev
  # run time: the desktop's default handler opens pages and folders
  xdg-utils ca-certificates
  # tests: GoogleTest, a display, the platform stand-in (namespaces, TLS server, test CA), signing tools
  libgtest-dev libgmock-dev xvfb xauth iproute2 util-linux openssl libssl-dev libcpp-httplib-dev
  minisign curl
  # tests: real pointer and key events for the players' journeys (loaded at run time)
  libxtst6
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The page's npm packages, exactly as locked.
(cd web && npm ci --no-audit --no-fund --loglevel=error)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"
