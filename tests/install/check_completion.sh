#!/usr/bin/env bash
# The shell completions: every option that the three usage texts name is
# offered by both scripts, the zsh script parses, and the bash script
# completes each mode's options and values as a user would meet them.
set -euo pipefail
program=$1 folder=$(cd "$2" && pwd)
bash_script="$folder/stillreel.bash" zsh_script="$folder/_stillreel"
failed=0
fail() { echo "$*" >&2; failed=1; }

zsh -n "$zsh_script" || fail "the zsh completion does not parse"

usage=$("$program" --help; "$program" --batch --help; "$program" --thumbnail --help)
mapfile -t options < <(grep -oE '(^|[][ |(])(--[a-z][a-z-]*|-[a-z]|/[a-z])($|[] ,|=)])' <<<"$usage" |
                        sed -E 's/^[][ |(]//; s/[] ,|=)]$//' | sort -u)
[ "${#options[@]}" -ge 20 ] || fail "found only ${#options[@]} options in the usage texts: ${options[*]}"
for option in "${options[@]}"; do
  grep -qF -- "$option" "$bash_script" || fail "bash completion lacks $option"
  grep -qF -- "$option" "$zsh_script" || fail "zsh completion lacks $option"
done

# Completes the words given as an interactive zsh would (in a pseudo-terminal,
# with compinit and the script on its function path), recording every
# candidate offered, and waits up to five seconds for the one expected.
zsh_offers() {
  local words=$1 expected=$2 out="$work/zsh-offered"
  rm -f "$out"
  (cd "$work" && zsh -f -c '
    zmodload zsh/zpty
    zpty z zsh -f -i
    zpty -w z "PROMPT=; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
    zpty -w z "_record() { compadd() { builtin compadd -O got \"\$@\"; print -rl -- \$got >> $2; builtin compadd \"\$@\"; }; _main_complete; unfunction compadd; }"
    zpty -w z "zle -C record complete-word _record; bindkey \"^T\" record"
    zpty -w -n z "$3"$'"'"'\x14'"'"'
    for _ in {1..50}; do grep -qxF -- "$4" $2 2>/dev/null && break; sleep 0.1; done
    zpty -d z' _ "$folder" "$out" "$words" "$expected")
  grep -qxF -- "$expected" "$out" 2>/dev/null
}

# Completes the words given (the last is the one under the cursor) as bash
# would, from a folder holding a video, a record and a subfolder; prints the
# candidates on one line, sorted.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/clips" && touch "$work/clip.mp4" "$work/sheet.json"
complete_words() {
  (cd "$work" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    _stillreel
    printf "%s\n" "${COMPREPLY[@]}" | sort | tr "\n" " "' _ "$bash_script" stillreel "$@")
}

# words to complete | the candidates expected (in order)
while IFS='|' read -r words expected; do
  [ -n "$words" ] || continue
  read -ra split <<<"$words"
  [ "${words: -1}" = " " ] && split+=("")
  got=$(complete_words "${split[@]}")
  [ "${got% }" = "$expected" ] || fail "stillreel $words<TAB> gave '${got% }', not '$expected'"
done <<'CASES'
--batch --rec|--recursive
--batch --output-dir |clips
--batch --frames-from |clips sheet.json
--batch --pick |even shots
--batch --sk|--skip-blank --skip-existing
--thumbnail --no|--no-skip-blank
--batch -- cl|clip.mp4 clips
--thumbnail --ti|--time-limit
--thumbnail --he|--help
--batch --format |jpeg png webp
--batch --format=w|--format=webp
--thumbnail --form|--format
/a |0 1
--hea|--headless
/i |clip.mp4 clips sheet.json
CASES

# words to complete | one candidate zsh must offer
while IFS='|' read -r words expected; do
  [ -n "$words" ] || continue
  zsh_offers "stillreel $words" "$expected" || fail "zsh: stillreel $words<TAB> did not offer '$expected'"
done <<'CASES'
--batch --rec|--recursive
--batch --output-dir |clips
--thumbnail --ti|--time-limit
--thumbnail -s 64 |clip.mp4
--batch --format=|webp
--hea|--headless
/i |clip.mp4
CASES
exit $failed
