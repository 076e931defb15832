#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks of what `cmake --install` puts into a temporary DESTDIR under a
# prefix other than the configured one:
#   install_test.sh BUILD_DIR VERSION CONFIGURED_PREFIX APP_ID CHECK
# CHECK is one of
#   layout    the files, no run path, vorel-cli --version of the installed copy
#   packs     the installed vorel finds its packs under the other prefix and
#             keeps its settings in $XDG_CONFIG_HOME, writing nothing beside
#             itself although its folder is writable (as root in CI)
#   portable  with a Vorel.ini beside the installed vorel, the settings go there
#   validate  desktop-file-validate, appstreamcli validate and man --warnings
#             on the installed files
#   shells    bash and zsh load the completions from their installed folders
set -euo pipefail
build=$1 version=$2 configured_prefix=$3 app_id=$4 check=$5

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=/opt/vorel-elsewhere
[ "$prefix" != "$configured_prefix" ] || fail "the test prefix is the configured one"
DESTDIR="$work/root" cmake --install "$build" --prefix "$prefix" >/dev/null
root="$work/root$prefix"
[ -x "$root/bin/vorel-cli" ] || fail "no installed vorel-cli"

# Starts the installed vorel offscreen on a folder under strace, waits until
# it has written its settings (it stores the folder it opened), then ends it.
# The settings file it wrote is in $settings_written.
run_window() {
  local expect_settings=$1
  mkdir -p "$work/home" "$work/config" "$work/music"
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/home/data" \
    QT_QPA_PLATFORM=offscreen \
    strace -f -qq -o "$work/trace" -e trace=openat,creat,rename,renameat,renameat2,mkdir \
    sh -c 'echo $$ >"$1"; exec "$2" "$3"' sh "$work/pid" "$root/bin/vorel" "$work/music" \
    >"$work/out" 2>&1 &
  local tracer=$!
  # Ending the tracer would leave the program running: end the program.
  until [ -s "$work/pid" ]; do
    kill -0 "$tracer" 2>/dev/null || { cat "$work/out" >&2; fail "strace could not start vorel"; }
    sleep 0.1
  done
  pid=$(cat "$work/pid")
  local waited=0
  until [ -s "$expect_settings" ]; do
    kill -0 "$pid" 2>/dev/null || { cat "$work/out" >&2; fail "vorel ended before writing $expect_settings"; }
    [ $waited -lt 1200 ] || fail "vorel wrote no $expect_settings"  # two minutes
    sleep 0.1
    waited=$((waited + 1))
  done
  kill "$pid"
  pid=""
  wait "$tracer" 2>/dev/null || true
}

case $check in
layout)
  for f in bin/vorel-cli share/vorel/Language/rus.ini share/vorel/Language/eng.ini \
           share/man/man1/vorel-cli.1 share/doc/vorel/copyright \
           share/bash-completion/completions/vorel-cli share/zsh/vendor-completions/_vorel-cli; do
    [ -f "$root/$f" ] || fail "$f is not installed"
  done
  if [ -f "$build/bin/vorel" ]; then
    for f in bin/vorel "share/applications/$app_id.desktop" "share/metainfo/$app_id.metainfo.xml" \
             share/man/man1/vorel.1 "share/icons/hicolor/48x48/apps/$app_id.png" \
             "share/icons/hicolor/scalable/apps/$app_id.svg"; do
      [ -f "$root/$f" ] || fail "$f is not installed"
    done
  fi
  # Nothing outside the prefix, and the tree as the closing note shows it.
  [ "$(cd "$work/root" && ls)" = "opt" ] || fail "files outside the prefix"
  (cd "$root" && find . -type f | sort)
  for program in "$root"/bin/*; do
    if readelf -d "$program" | grep -E 'R(UN)?PATH'; then fail "$program has a run path"; fi
  done
  out=$("$root/bin/vorel-cli" --version)
  [ "$out" = "vorel-cli $version" ] || fail "vorel-cli --version says '$out'"
  # Every configured file got the version.
  grep -q "\"Vorel $version\"" "$root/share/man/man1/vorel-cli.1" || fail "vorel-cli.1 has no version"
  if [ -f "$build/bin/vorel" ]; then
    grep -q "\"Vorel $version\"" "$root/share/man/man1/vorel.1" || fail "vorel.1 has no version"
    grep -q "<release version=\"$version\"" "$root/share/metainfo/$app_id.metainfo.xml" ||
      fail "the metainfo has no release $version"
  fi
  if grep -rl '@[A-Z_]*@' "$root/share"; then fail "a placeholder was left unreplaced"; fi
  if grep -rlE 'example\.(org|com)' "$root/share"; then fail "an example address was installed"; fi
  ;;
packs)
  chmod 0755 "$root/bin"
  before=$(ls -A "$root/bin")
  run_window "$work/config/vorel/Vorel.ini"
  # The pack came from the other prefix: beside the program there is none,
  # and the configured prefix is not where this copy lives. Which pack a
  # first start takes depends on the locale.
  pack="$root/share/vorel/Language/[a-z]+\.ini"
  grep -qE "openat\(AT_FDCWD, \"$pack\", [^)]*\) = [0-9]" "$work/trace" ||
    { grep Language "$work/trace" >&2 || true; fail "vorel did not open $pack"; }
  if grep -E "\"$configured_prefix/share/vorel/Language" "$work/trace" | grep -qv ENOENT; then
    fail "vorel read packs of the configured prefix"
  fi
  # Root may write into the program's folder; it must not.
  echo "ran as uid $(id -u); program folder writable: $([ -w "$root/bin" ] && echo yes || echo no)"
  [ -w "$root/bin" ] || fail "the program folder should be writable for this check"
  after=$(ls -A "$root/bin")
  [ "$before" = "$after" ] || fail "vorel wrote beside itself: $after"
  if grep -E "\"$root/bin/" "$work/trace" | grep -E 'O_CREAT|O_WRONLY|O_RDWR|rename|mkdir'; then
    fail "vorel tried to write beside itself"
  fi
  grep -q '^\[File\]' "$work/config/vorel/Vorel.ini" || fail "no settings in the config home"
  ;;
portable)
  : >"$root/bin/Vorel.ini"
  run_window "$root/bin/Vorel.ini"
  [ ! -e "$work/config/vorel" ] || fail "a portable copy wrote into the config home"
  grep -q '^\[File\]' "$root/bin/Vorel.ini" || fail "no settings beside the portable copy"
  ;;
validate)
  [ -f "$build/bin/vorel" ] || fail "the window program is not built"
  complaints=$(desktop-file-validate "$root/share/applications/$app_id.desktop" 2>&1) ||
    fail "desktop-file-validate: $complaints"
  [ -z "$complaints" ] || fail "desktop-file-validate: $complaints"
  grep -qx 'MimeType=audio/mpeg;' "$root/share/applications/$app_id.desktop" ||
    fail "the installed entry claims more than audio/mpeg"
  appstreamcli validate --no-net --pedantic "$root/share/metainfo/$app_id.metainfo.xml"
  # One id: the metainfo names the entry, the entry names the icon.
  grep -q "<id>$app_id</id>" "$root/share/metainfo/$app_id.metainfo.xml" || fail "the metainfo id is not $app_id"
  grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$root/share/metainfo/$app_id.metainfo.xml" ||
    fail "the metainfo does not launch $app_id.desktop"
  grep -qx "Icon=$app_id" "$root/share/applications/$app_id.desktop" || fail "the entry's icon is not $app_id"
  for page in "$root"/share/man/man1/*.1; do
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
    LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "Vorel $version" ||
      fail "$(basename "$page") does not render its version"
  done
  ;;
shells)
  # bash-completion loads a command's completion from its folder on first use;
  # zsh's compinit reads every file on fpath.
  command -v zsh >/dev/null || fail "zsh is not installed"
  [ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed"
  out=$(BASH_COMPLETION_USER_DIR="$work/none" XDG_DATA_DIRS="$root/share" PATH="$root/bin:$PATH" bash -c '
      source /usr/share/bash-completion/bash_completion
      __load_completion vorel-cli && complete -p vorel-cli')
  [ "$out" = "complete -F _vorel_cli vorel-cli" ] || fail "bash did not load the completion: $out"
  out=$(zsh -fc "fpath=(\"$root/share/zsh/vendor-completions\" \$fpath); autoload -U compinit; \
                 compinit -u -d \"$work/zcompdump\"; print \$_comps[vorel-cli]")
  [ "$out" = "_vorel-cli" ] || fail "zsh did not load the completion: $out"
  ;;
*)
  fail "unknown check $check"
  ;;
esac
echo "ok: $check"
