#!/usr/bin/env bash
# Makes the manual page and the bash completion of the installed program from its own help,
# so that neither can fall behind the commands:
#   kestrin-docs.sh KESTRIN OUT_DIR
# writes OUT_DIR/kestrin.1.gz (help2man, with a section for every command's help) and
# OUT_DIR/kestrin (bash completion of the commands, their options, the options' choices and
# the layout names).
set -euo pipefail
kestrin=$1 out=$2
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

commands=$("$kestrin" --help | sed -n '/^commands:/,/^$/{s/^  \([a-z]\+\) .*/\1/p}')
[ -n "$commands" ] || { echo "kestrin-docs: no commands in kestrin --help" >&2; exit 1; }

# The manual page: the program's --help, then each command's help as it prints it.
include=$out/commands.h2m
{
  echo "[COMMANDS]"
  for c in $commands; do
    echo ".SS \"kestrin $c\""
    echo ".nf"
    "$kestrin" help "$c" | sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^[.']/\\\\\&&/"
    echo ".fi"
  done
  echo "[SEE ALSO]"
  echo "Run \\fBkestrin help\\fR \\fICOMMAND\\fR for a command's options and examples."
} >"$include"
help2man --no-info --no-discard-stderr --section 1 --include "$include" \
  --name "graph visualisation: hierarchies, treemaps, node-link diagrams" \
  --output "$out/kestrin.1" "$kestrin"
gzip -9nf "$out/kestrin.1"

# The completion: per command its options, and per option taking a fixed choice its choices
# (CLI11 prints them as NAME:{a,b,c}); layout names for the options that take one.
layouts=$("$kestrin" help layout | sed -n '/^Algorithms/,/^$/{s/^  \([^ ].*\)$/\1/p}')
{
  echo "# bash completion for kestrin; made from the program's own help."
  echo "_kestrin_layouts='$(printf '%s\n' "$layouts" | sed "s/'/'\\\\''/g")'"
  echo "_kestrin() {"
  echo '  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words="" IFS=$'"' \\t\\n'"
  echo '  if [ "$COMP_CWORD" -eq 1 ] || { [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = help ]; }; then'
  echo "    COMPREPLY=(\$(compgen -W 'help $(echo $commands)' -- \"\$cur\"))"
  echo "    return"
  echo "  fi"
  echo '  case "${COMP_WORDS[1]} $prev" in'
  echo '  "layout -a" | "layout --algorithm" | "render --layout")'
  echo '    local name'
  echo '    IFS=$'"'\\n'"
  echo '    COMPREPLY=()'
  echo '    for name in $(compgen -W "$_kestrin_layouts" -- "${cur#[\"'"\\'"']}"); do'
  echo '      COMPREPLY+=("$(printf "%q" "$name")")'
  echo '    done'
  echo '    return ;;'
  for c in $commands; do
    "$kestrin" help "$c" |
      sed -n -E 's/^ +(-[a-z],)?(--[a-z-]+)( [A-Za-z]+)?:\{([^}]*)\}.*/\1 \2 \4/p' |
      while read -r first second choices; do
        if [ -n "$choices" ]; then
          short=${first%,}
          long=$second
        else
          short="" long=$first choices=$second
        fi
        pattern="\"$c $long\""
        [ -n "$short" ] && pattern="$pattern | \"$c $short\""
        echo "  $pattern) words='${choices//,/ }' ;;"
      done
  done
  echo "  *)"
  echo '    case "$cur" in'
  echo "    -*)"
  echo '      case "${COMP_WORDS[1]}" in'
  for c in $commands; do
    options=$("$kestrin" help "$c" | grep -oE '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' | tr -d ' ,' |
      sort -u | tr '\n' ' ')
    echo "      $c) words='${options% }' ;;"
  done
  echo "      esac ;;"
  echo "    esac ;;"
  echo "  esac"
  echo '  if [ -n "$words" ]; then'
  echo '    COMPREPLY=($(compgen -W "$words" -- "$cur"))'
  echo "  else"
  echo "    compopt -o filenames 2>/dev/null"
  echo '    COMPREPLY=($(compgen -f -- "$cur"))'
  echo "  fi"
  echo "}"
  echo "complete -F _kestrin kestrin"
} >"$out/kestrin"
bash -n "$out/kestrin"
