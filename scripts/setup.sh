#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine with Node.js 20 lacks (apt and npm packages) and
# builds the add-on and the stand-in. Run as root (or with sudo rights for apt-get).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ make pkg-config libxerces-c-dev libicu-dev libudev-dev libgtest-dev libnss-wrapper)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

# npm install builds the add-on and the stand-in (scripts/build.js); npm test builds the unit
# tests as well (scripts/build.js --tests).
npm install --no-audit --no-fund
