#!/usr/bin/env bash
# Installs what is missing, builds Vorel and starts it (arguments go to the program).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build
if [ -x build/bin/vorel ]; then
  exec build/bin/vorel "$@"
fi
exec build/bin/vorel-cli --help
