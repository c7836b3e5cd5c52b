#!/bin/sh
# Installs the browser driver (playwright-core, as package-lock.json pins it)
# into DIRECTORY, once for each version of the lock file. The browser itself
# is never downloaded: the tests use the system's chromium.
# Usage: install_driver.sh DIRECTORY
set -eu
cd "$1"
if [ -f node_modules/.installed-lock ] && cmp -s package-lock.json node_modules/.installed-lock; then
  echo "playwright-core already installed"
  exit 0
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
cp package-lock.json node_modules/.installed-lock
