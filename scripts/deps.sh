#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that Vorel needs, when any is missing. Runs
# without standard input (CI).
#   scripts/deps.sh          what building and running the programs needs
#   scripts/deps.sh --test   that and what the tests, benchmarks, fuzzers and
#                            the package checks need
set -euo pipefail

# Building and running: compiler, CMake, ICU, Qt 6 Widgets, bash-completion
# (whose pkg-config file names the completion folder); desktop-file-utils
# refreshes the file-manager commands that the Settings page writes. Every
# package here but g++ and desktop-file-utils is a Build-Depends of
# debian/control, and the reverse (tests/install/package_files_test.sh).
build_packages=(
  cmake ninja-build g++ pkg-config
  libicu-dev qt6-base-dev qt6-base-dev-tools libgl-dev
  bash-completion
  desktop-file-utils
)

test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libtag1-dev strace appstream xvfb xauth openbox
  # The window test runs at DejaVu Sans Condensed, whose dialog units are the
  # templates' own (6 x 13 pixels).
  fonts-dejavu-core fonts-dejavu-extra
  clang libclang-rt-14-dev
  # The compiler cache that CI uses when it is installed.
  ccache
  # Other taggers and encoders: the interop tests read what they write and
  # have them read what Vorel writes.
  eyed3 python3-mutagen id3v2 kid3-cli ffmpeg lame
  # ACLs and extended attributes that a rewrite must keep; gio starts the
  # desktop entries as GLib-based desktops do.
  acl attr libglib2.0-bin
  # The installation and package checks: man pages rendered, the .deb built
  # (dpkg-shlibdeps) and checked.
  man-db dpkg-dev lintian
  # The Debian source package (dh) and the shells whose completions are checked.
  debhelper zsh
)

packages=("${build_packages[@]}")
case "${1:-}" in
  --test) packages+=("${test_packages[@]}") ;;
  "") ;;
  *) echo "usage: scripts/deps.sh [--test]" >&2; exit 2 ;;
esac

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
