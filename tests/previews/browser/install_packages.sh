#!/usr/bin/env bash
# Installs the browser test's npm packages (puppeteer-core and Plyr, exactly
# as package-lock.json names them) into the build folder given, from the npm
# registry; again only when the lock file changed. No install scripts run:
# puppeteer-core needs none, and the browser is Debian's Chromium.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")" && pwd)
target=${1:?usage: install_packages.sh BUILD_FOLDER}
mkdir -p "$target"
if [ -d "$target/node_modules" ] && cmp -s "$source_dir/package-lock.json" "$target/package-lock.json"; then
  exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$target/"
cd "$target"
npm ci --ignore-scripts --no-audit --no-fund --loglevel=error
