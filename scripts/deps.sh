#!/usr/bin/env bash
# Installs the Debian packages that building and testing Vorel needs, when any
# is missing. Runs without standard input (CI).
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  libicu-dev libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libtag1-dev strace desktop-file-utils appstream xvfb xauth
  clang libclang-rt-14-dev
  # Other taggers and encoders: the interop tests read what they write and
  # have them read what Vorel writes.
  eyed3 python3-mutagen id3v2 kid3-cli ffmpeg lame
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
