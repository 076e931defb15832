#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every tracked source file starts with the licence line (after a "#!" line),
# and scripts/add_spdx.sh adds it as it should:
#   tests/license/spdx_test.sh [SOURCE_FOLDER]
set -euo pipefail
source_dir=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
script="$source_dir/scripts/add_spdx.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

# The script on a small repository of its own: each kind of file, and what
# each must look like afterwards.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
git init -q .
mkdir -p src tools .ci
printf 'int main() {}\n' >src/main.cpp
printf '#pragma once\n' >src/a.h
printf '#!/usr/bin/env bash\necho hi\n' >tools/run.sh
chmod +x tools/run.sh
printf '#!/usr/bin/env bash\nexit 0\n' >.ci/run
printf 'import sys\n' >tools/x.py
printf 'add_library(a a.cpp)\n' >CMakeLists.txt
printf 'set(A 1)\n' >tools/a.cmake
printf '// SPDX-License-Identifier: GPL-3.0-or-later\nint b;\n' >src/b.cpp
printf 'plain text\n' >README.md
printf '[Main]\n' >lang.ini
git add -A
git -c user.name=test -c user.email=test@example.org commit -qm files

if "$script" --check "$work" >/dev/null 2>&1; then fail "--check passed files without the line"; fi
[ "$(git status --porcelain --untracked-files=no)" = "" ] || fail "--check changed files"
"$script" "$work" >/dev/null

expect() {  # expect FILE TEXT
  [ "$(cat "$1")" = "$(printf "$2")" ] || { echo "--- $1:" >&2; cat "$1" >&2; fail "$1 is wrong"; }
}
c='// SPDX-License-Identifier: GPL-3.0-or-later'
h='# SPDX-License-Identifier: GPL-3.0-or-later'
expect src/main.cpp "$c\nint main() {}"
expect src/a.h "$c\n#pragma once"
expect tools/run.sh "#!/usr/bin/env bash\n$h\necho hi"
expect .ci/run "#!/usr/bin/env bash\n$h\nexit 0"
expect tools/x.py "$h\nimport sys"
expect CMakeLists.txt "$h\nadd_library(a a.cpp)"
expect tools/a.cmake "$h\nset(A 1)"
expect src/b.cpp "$c\nint b;"
expect README.md "plain text"
expect lang.ini "[Main]"
[ -x tools/run.sh ] || fail "the script lost its executable bit"
snapshot=$(git diff)
"$script" "$work" >/dev/null
[ "$(git diff)" = "$snapshot" ] || fail "a second run changed files"
"$script" --check "$work" >/dev/null || fail "--check fails after the script ran"

# The sources themselves.
"$script" --check "$source_dir"
echo "ok"
