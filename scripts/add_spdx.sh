#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the licence line at the top of every tracked source file that lacks it:
#   // SPDX-License-Identifier: GPL-3.0-or-later   (.cpp, .h, .cpp.in, .h.in)
#   # SPDX-License-Identifier: GPL-3.0-or-later    (CMakeLists.txt, .cmake,
#                                                   .sh, .py, scripts with #!)
# A "#!" line stays first, the licence line comes right after it. Running it
# again changes nothing.
#   scripts/add_spdx.sh [--check] [FOLDER]
# --check changes nothing, lists the files without the line and fails when
# there is one. FOLDER is the git work tree (default: this one).
set -euo pipefail

check=false
if [ "${1:-}" = "--check" ]; then
  check=true
  shift
fi
cd "${1:-$(dirname "$0")/..}"

readonly licence="SPDX-License-Identifier: GPL-3.0-or-later"

# The comment style of a file, or nothing for a file that is not source.
style_of() {
  local path=$1 name=${1##*/}
  case $name in
    *.cpp | *.h | *.cpp.in | *.h.in) echo "//" ;;
    CMakeLists.txt | *.cmake | *.sh | *.py) echo "#" ;;
    *.*) ;;
    *)
      # A script without an extension, such as .ci/run.
      if head -c 2 "$path" 2>/dev/null | grep -q '^#!'; then echo "#"; fi
      ;;
  esac
}

# Whether the line is in the first two lines (a shebang may come before it).
has_licence() {
  head -n 2 "$1" | grep -qF "$licence"
}

missing=0
while IFS= read -r -d '' path; do
  [ -f "$path" ] && [ ! -L "$path" ] || continue
  style=$(style_of "$path")
  [ -n "$style" ] || continue
  has_licence "$path" && continue
  missing=$((missing + 1))
  if $check; then
    echo "$path"
    continue
  fi
  tmp=$(mktemp "$path.spdx.XXXXXX")
  if head -n 1 "$path" | grep -q '^#!'; then
    { head -n 1 "$path"; echo "$style $licence"; tail -n +2 "$path"; } >"$tmp"
  else
    { echo "$style $licence"; cat "$path"; } >"$tmp"
  fi
  chmod --reference="$path" "$tmp"
  mv "$tmp" "$path"
  echo "added: $path"
done < <(git ls-files -z)

if $check && [ $missing -gt 0 ]; then
  echo "$missing source files have no licence line (scripts/add_spdx.sh adds it)" >&2
  exit 1
fi
exit 0
