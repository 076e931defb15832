# bash completion for vorel-cli. The options of each command come from its
# own --help, so they are always those of the installed program.

_vorel_cli_options() {
  "$1" "$2" --help 2>/dev/null |
    sed -nE 's/^ +(-[a-zA-Z0-9], )?(--[a-z0-9-]+).*/\2/p'
}

_vorel_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD-1]}
  local program=${COMP_WORDS[0]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "show copy write rename tags-from-names rename-from-list names genres recover undo repair-ogg --help --version" -- "$cur"))
    return
  fi
  local command=${COMP_WORDS[1]}
  case $prev in
    --translit) COMPREPLY=($(compgen -W "none ru-lat lat-ru iso repair" -- "$cur")); return ;;
    --code-page) COMPREPLY=($(compgen -W "auto 1251 1252" -- "$cur")); return ;;
    --v2-text) COMPREPLY=($(compgen -W "unicode old-players" -- "$cur")); return ;;
    --v2-version) COMPREPLY=($(compgen -W "keep 2.3 2.4" -- "$cur")); return ;;
    --number) COMPREPLY=($(compgen -W "N N/total" -- "$cur")); return ;;
    --case) COMPREPLY=($(compgen -W "none lower upper first words" -- "$cur")); return ;;
    --tags) COMPREPLY=($(compgen -W "v1 v2 v2v1" -- "$cur")); return ;;
    --method) COMPREPLY=($(compgen -W "keep prefer-name fill-gaps name-only" -- "$cur")); return ;;
    --picture-type) COMPREPLY=($(compgen -W "$(seq 0 20)" -- "$cur")); return ;;
    --extract-pictures)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --mask|--set|--v1-set|--v2-set|--frame|--remove-frame|--user-text|--comment|--description|\
    --language|--seed|--start|--step|--digits|--width|--text-after|--fix|--replace)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_vorel_cli_options "$program" "$command")" -- "$cur"))
    return
  fi
  if ((COMP_CWORD == 2)); then
    case $command in
      copy) COMPREPLY=($(compgen -W "v1-to-v2 v2-to-v1" -- "$cur")); return ;;
      names) COMPREPLY=($(compgen -W "number tidy cut-starts cut-ends replace" -- "$cur")); return ;;
    esac
  fi
  case $command in
    names|genres|recover|undo) return ;;
  esac
  compopt -o filenames 2>/dev/null
  COMPREPLY=($(compgen -f -- "$cur"))
}

complete -F _vorel_cli vorel-cli
