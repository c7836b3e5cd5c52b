#!/bin/sh
# Installs the browser drivers (puppeteer-core for the tests, playwright-core
# for the start-up benchmark, as package-lock.json pins them) into DIRECTORY,
# once for each version of the lock file. No browser is ever downloaded: the
# tests use the system's chromium, firefox-esr and WebKitGTK.
# Usage: install_driver.sh DIRECTORY
set -eu
cd "$1"
if [ -f node_modules/.installed-lock ] && cmp -s package-lock.json node_modules/.installed-lock; then
  echo "browser drivers already installed"
  exit 0
fi
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund
cp package-lock.json node_modules/.installed-lock
