#!/usr/bin/env bash
# Installs the page's npm packages exactly as locked, but only when node_modules is missing or the
# lock file differs from the one they were installed from. `npm ci` rewrites node_modules
# whatever it holds, and the build then rebuilds the page and relinks everything that embeds it.
# Called by setup.sh and by the build itself (cmake/WebAssets.cmake).
set -euo pipefail
cd "$(dirname "$0")/../web"

# Beside the packages, so that it goes with them: npm ci removes node_modules first, and a failed
# install leaves no stamp behind.
stamp=node_modules/.installed-lock.sha256
wanted=$(sha256sum package-lock.json)
wanted=${wanted%% *}
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi
npm ci --no-audit --no-fund --loglevel=error
printf '%s\n' "$wanted" > "$stamp"
