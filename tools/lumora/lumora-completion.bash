# bash completion for lumora. The commands come from `lumora help` and each command's options from
# `lumora COMMAND --help`, so the completion follows the program it completes.

# The help line of option $2 in help text $1: "  --display 32|24|...  the screen's ...".
_lumora_option_line() {
  local line
  while IFS= read -r line; do
    case $line in
      "  $2 "* | "  -h, $2 "*) printf '%s\n' "$line"; return ;;
    esac
  done <<<"$1"
}

_lumora() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local program=${COMP_WORDS[0]} commands
  commands=$("$program" help 2>/dev/null | sed -n 's/^  \([a-z][a-z]*\) .*/\1/p')
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$commands help --help --version" -- "$cur")
    return
  fi
  local command=${COMP_WORDS[1]} usage
  if [[ $command == help ]]; then
    ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
    return
  fi
  usage=$("$program" "$command" --help 2>/dev/null) || return
  if [[ $prev == -* ]]; then
    # An option that takes a value: its choices (A|B|C), the image types, a file, or free text.
    local line value
    line=$(_lumora_option_line "$usage" "$prev")
    value=$(sed -n 's/^  -[^ ]* \([^ ]\{1,\}\)  .*/\1/p' <<<"$line")
    if [[ $value == *"|"* ]]; then
      mapfile -t COMPREPLY < <(compgen -W "${value//|/ }" -- "$cur")
      return
    elif [[ $value == MIME-or-number ]]; then
      mapfile -t COMPREPLY < <(compgen -W "image/jpeg image/gif image/bmp image/xbm image/x-xbitmap image/tiff image/png" -- "$cur")
      return
    elif [[ -n $value && $value != OUT* && $value != FILE* ]]; then
      return
    fi
  fi
  if [[ $cur == -* ]]; then
    local options
    options=$(sed -n 's/^  \(-h, \)\{0,1\}\(-[-a-z]*\).*/\2/p' <<<"$usage")
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _lumora lumora
