# bash completion for vexlor, vexlfi and vexl4gl.
#
# Options come from the program's own --help, so they follow the program
# installed; vexlor's rule names from `vexlor --list-rules` (or, from an
# older vexlor, the rule files beside it). After the binary file the
# L<length>, S<start> and W<width> parameters are offered with files, and
# after -j the number of processors.
# In zsh: autoload -U bashcompinit && bashcompinit, then source this file.

# The option words of program $1, as its --help names them.
_vexlor_options() {
  "$1" --help 2>&1 | grep -oE '(^|[][ ,|])--?[A-Za-z][-A-Za-z0-9]*' |
    sed -E 's/^[][ ,|]//' | sort -u
}

# The installed rule names: the first word of each --list-rules line.
_vexlor_rule_names() {
  local names
  names=$("$1" --list-rules 2>/dev/null | awk 'NF { print $1 }')
  if [ -z "$names" ]; then
    local bin dir
    bin=$(command -v "$1" 2>/dev/null) || return
    dir=$(dirname "$(readlink -f "$bin")")/../share/vexlor/rules
    [ -d "$dir" ] && names=$(cd "$dir" && ls -- *.rul 2>/dev/null | sed 's/\.rul$//')
  fi
  printf '%s\n' "$names"
}

# How many arguments before the current word are not options: the rule
# source of vexlor, the binary file of vexlfi.
_vexlor_position() {
  local i n=0 ended=0
  for ((i = 1; i < COMP_CWORD; i++)); do
    if ((ended == 0)) && [ "${COMP_WORDS[i]}" = -- ]; then
      ended=1
    elif ((ended == 0)) && [[ ${COMP_WORDS[i]} == -?* ]]; then
      # Options that take a value take the next word with them.
      case ${COMP_WORDS[i]} in --schema|-j|--jobs|-U) ((i++)) ;; esac
    else
      ((n++))
    fi
  done
  echo "$n"
}

_vexlor_files_and_parameters() {
  local cur=$1
  if [[ $cur == [LlSsWw]* && ! -e $cur ]] || [ -z "$cur" ]; then
    COMPREPLY+=($(compgen -W 'L S W' -- "$cur"))
  fi
  COMPREPLY+=($(compgen -f -- "$cur"))
}

_vexlor() {
  local cur=${COMP_WORDS[COMP_CWORD]} prog=${COMP_WORDS[0]} position
  COMPREPLY=()
  # -j N: the number of processors is the likely answer.
  case ${COMP_WORDS[COMP_CWORD - 1]} in
    -j|--jobs)
      COMPREPLY=($(compgen -W "$(nproc 2>/dev/null || echo 1)" -- "$cur"))
      return
      ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_vexlor_options "$prog")" -- "$cur"))
    return
  fi
  position=$(_vexlor_position)
  case ${prog##*/} in
    vexlor)
      if ((position == 0)); then
        COMPREPLY=($(compgen -W "$(_vexlor_rule_names "$prog")" -- "$cur"))
        COMPREPLY+=($(compgen -f -X '!*.rul' -- "$cur") $(compgen -d -- "$cur"))
      elif ((position == 1)); then
        COMPREPLY=($(compgen -f -- "$cur"))
      else
        _vexlor_files_and_parameters "$cur"
      fi
      ;;
    vexlfi)
      if ((position == 0)); then
        COMPREPLY=($(compgen -f -- "$cur"))
      else
        _vexlor_files_and_parameters "$cur"
      fi
      ;;
    *)
      COMPREPLY=($(compgen -f -X '!*.rul' -- "$cur") $(compgen -d -- "$cur"))
      ;;
  esac
}

complete -o filenames -F _vexlor vexlor vexlfi vexl4gl
