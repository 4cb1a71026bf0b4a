#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is
# missing. Quick and silent when everything is there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config bison
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libtirpc-dev
  libblas-dev liblapack-dev gfortran gzip python3 python3-mpmath
  libfftw3-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
