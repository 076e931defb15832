#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running needs when it is missing, builds the two
# programs (no tests, no benchmarks) and starts Vorel (arguments go to the
# program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DVOREL_BUILD_BENCH=OFF >/dev/null
cmake --build build
if [ -x build/bin/vorel ]; then
  exec build/bin/vorel "$@"
fi
exec build/bin/vorel-cli --help
