#!/usr/bin/env bash
# Installs what building and testing the launcher needs on Debian 12 (run as root), then
# configures and builds it into build/. Called by run-launcher.sh and run-tests.sh. With nothing
# changed since the last run it installs nothing and the build has no work to do.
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

# One query for the whole list: a package dpkg does not know is not printed at all.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null | awk '/ install ok installed$/ { print $1 }' || true)
missing=()
for package in "${packages[@]}"; do
  grep -qxF "$package" <<<"$installed" || missing+=("$package")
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

scripts/install-web-packages.sh

# Once configured, the build re-runs CMake by itself whenever a CMake file changes.
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)"
