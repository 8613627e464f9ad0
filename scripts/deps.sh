#!/usr/bin/env bash
# Installs, from Debian's archive, whichever build and test packages are missing.
# Usage: scripts/deps.sh [runtime|test]
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev)
# The desktop program: a font with Cyrillic letters, Qt's own texts in Russian.
packages+=(fonts-dejavu-core qt6-translations-l10n)
if [[ "${1:-test}" == "test" ]]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev libssl-dev python3 clang libclang-rt-14-dev llvm-14)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  if [[ $(id -u) -ne 0 ]]; then sudo=sudo; else sudo=; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y --no-install-recommends "${missing[@]}" ||
    { $sudo apt-get update -q && $sudo apt-get install -y --no-install-recommends "${missing[@]}"; }
fi
