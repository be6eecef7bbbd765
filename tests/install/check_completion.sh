#!/usr/bin/env bash
# check_completion.sh PROGRAM BASH_COMPLETION ZSH_COMPLETION
# Completes orvanta-cli command lines with the bash and zsh completion scripts, the lists asked
# from PROGRAM, under a temporary HOME whose models.json adds models of the user's own.
set -euo pipefail
# The cases run in a folder of their own: the paths given are made absolute first.
absolute() {
  echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
}
program="$(absolute "$1")"
bash_completion="$(absolute "$2")"
zsh_completion="$(absolute "$3")"
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export HOME="$work/home"
mkdir -p "$HOME/.orvanta"
cat >"$HOME/.orvanta/models.json" <<'EOF'
{"OpenRouter": [{"name": "Recraft V4", "id": "recraft/recraft-v4", "endpoint": "images"}],
 "OpenAI": [{"name": "GPT Image 1.5", "id": "gpt-image-1.5"},
            {"name": "Say \"Cheese\"", "id": "say-cheese"}]}
EOF
# The folder the command lines are completed in, for the cases that complete file names.
mkdir -p "$work/cwd/Pack_1"
touch "$work/cwd/prompts.txt"
cd "$work/cwd"
# The window's saved service, for the cases that name it; none at first.
save_service() {
  if [ -n "$1" ]; then
    printf '{\n    "ai_provider": "%s"\n}\n' "$1" >"$HOME/.orvanta/settings.json"
  else
    rm -f "$HOME/.orvanta/settings.json"
  fi
}

# ---- bash -------------------------------------------------------------------------------
# Each line is completed as bash does it: COMP_WORDS split at blanks and at the word-break
# characters = and : (each run of them a word of its own), the cursor at the end of the line.
# Prints the replies, sorted, joined with |.
bash_complete() {
  bash --norc --noprofile -s "$bash_completion" "$program" "$1" <<'EOF'
source /usr/share/bash-completion/bash_completion
source "$1"
line="$2 $3"
COMP_LINE=$line
COMP_POINT=${#line}
COMP_WORDS=()
word="" quote=""
for ((i = 0; i < ${#line}; i++)); do
  c=${line:i:1}
  if [[ -n $quote ]]; then
    word+=$c
    [[ $c == "$quote" ]] && quote=""
  elif [[ $c == [\"\'] ]]; then
    quote=$c
    word+=$c
  elif [[ $c == \\ ]]; then
    word+=${line:i:2}
    ((i++))
  elif [[ $c == " " ]]; then
    [[ -n $word ]] && COMP_WORDS+=("$word")
    word=""
  elif [[ $c == [=:] ]]; then
    [[ -n $word && $word != *[=:] ]] && { COMP_WORDS+=("$word"); word=""; }
    word+=$c
  else
    [[ $word == *[=:] ]] && { COMP_WORDS+=("$word"); word=""; }
    word+=$c
  fi
done
COMP_WORDS+=("$word")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_orvanta_cli orvanta-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd '|'
EOF
}

# expect_bash LINE REPLIES: the replies, sorted, joined with |.
expect_bash() {
  local got
  got="$(bash_complete "$1")"
  [ "$got" = "$2" ] || fail "bash: orvanta-cli $1<TAB> gave [$got], expected [$2]"
}

# expect_bash_options LINE WANTED UNWANTED: options offered and options not offered.
expect_bash_options() {
  local got option
  got="|$(bash_complete "$1")|"
  for option in $2; do
    [[ $got == *"|$option|"* ]] || fail "bash: orvanta-cli $1<TAB> lacks $option: [$got]"
  done
  for option in $3; do
    [[ $got != *"|$option|"* ]] || fail "bash: orvanta-cli $1<TAB> offers $option: [$got]"
  done
}

save_service ""
expect_bash "" "generate|key|models|resume"
expect_bash "key s" "set|status"
expect_bash "generate --s" "--service|--style"
expect_bash_options "generate --" \
  "--service --model --style --aspect --variations --project --out --jobs --api-key-file --json --quiet --max-cost --dry-run --background --format --quality --reference --anchor-first" \
  "--api-key --key"
expect_bash_options "resume --" \
  "--service --model --style --aspect --variations --jobs --api-key-file --json --quiet --max-cost --background --format --quality --reference --anchor-first" \
  "--project --out --dry-run"
expect_bash "models --" "--help|--help-all|--json|--refresh"
expect_bash "generate --format " "jpeg|png|webp"
expect_bash "resume --background t" "transparent"
expect_bash "generate --service " "OpenAI|OpenRouter"
expect_bash "generate --service=OpenA" "OpenAI"
# Without --service: the default service's models, the user's own included.
expect_bash "generate --model " 'FLUX\ Dev|FLUX\ Schnell|GPT\ Image|Gemini\ 3\ Pro\ Image|Recraft\ V3|Recraft\ V4|Recraft\ V4.1|SDXL'
expect_bash "generate --service OpenAI --model " \
  'GPT-Image-1|GPT\ Image\ 1.5|GPT\ Image\ 2|GPT\ Image\ 2.5\ Flare|GPT\ Image\ 2.5\ Sunburst|GPT\ Image\ 2.6\ Flare|GPT\ Image\ 2.6\ Sunburst|Say\ \"Cheese\"'
expect_bash "resume --model Recraft\\ V4 --service=OpenAI --model GPT\\ I" \
  'GPT\ Image\ 1.5|GPT\ Image\ 2|GPT\ Image\ 2.5\ Flare|GPT\ Image\ 2.5\ Sunburst|GPT\ Image\ 2.6\ Flare|GPT\ Image\ 2.6\ Sunburst'
# A quote opened on the line: the rest of the name as it is.
expect_bash 'generate --service OpenAI --model "GPT I' \
  'GPT Image 1.5|GPT Image 2|GPT Image 2.5 Flare|GPT Image 2.5 Sunburst|GPT Image 2.6 Flare|GPT Image 2.6 Sunburst'
# Option values and flags before the cursor are skipped.
expect_bash "generate --jobs 4 --json --model S" "SDXL"
expect_bash "generate --aspect " "16:9|1:1|9:16"
expect_bash "generate --aspect 16:" "9"
expect_bash "generate --style Oil" 'Oil\ Painting'
expect_bash "resume --variations " "1|2|4|8"
expect_bash "generate --project " ""
# Files and folders: the prompt file, the pack folder, the output folder, the key file.
expect_bash "generate " "Pack_1|prompts.txt"
expect_bash "generate prompts.txt " ""
expect_bash "resume " "Pack_1"
expect_bash "generate --out " "Pack_1"
expect_bash "resume --api-key-file " "Pack_1|prompts.txt"
# The window's saved service is the one the command uses without --service.
save_service OpenAI
expect_bash "resume --model " 'GPT-Image-1|GPT\ Image\ 1.5|GPT\ Image\ 2|GPT\ Image\ 2.5\ Flare|GPT\ Image\ 2.5\ Sunburst|GPT\ Image\ 2.6\ Flare|GPT\ Image\ 2.6\ Sunburst|Say\ \"Cheese\"'
save_service Elsewhere
expect_bash "resume --model G" 'GPT\ Image|Gemini\ 3\ Pro\ Image'
save_service ""

# ---- zsh --------------------------------------------------------------------------------
zsh -n "$zsh_completion" || fail "zsh: $zsh_completion does not parse"
mkdir -p "$work/zsh-functions"
cp "$zsh_completion" "$work/zsh-functions/_orvanta-cli"

# Cases are collected with expect_zsh LINE REPLIES (the matches offered, sorted, joined with |)
# and typed into one zsh by check_zsh_cases.
zsh_lines=()
zsh_replies=()
expect_zsh() {
  zsh_lines+=("orvanta-cli $1")
  zsh_replies+=("$2")
}
check_zsh_cases() {
  local got i
  mapfile -t got < <(PATH="$(dirname "$program"):$PATH" LC_ALL=C timeout 120 \
    zsh -f "$here/zsh_complete.zsh" "$work/zsh-functions" "${zsh_lines[@]}")
  for i in "${!zsh_lines[@]}"; do
    [ "${got[i]-}" = "${zsh_replies[i]}" ] ||
      fail "zsh: ${zsh_lines[i]}<TAB> gave [${got[i]-}], expected [${zsh_replies[i]}]"
  done
  zsh_lines=()
  zsh_replies=()
}

expect_zsh "" "generate|key|models|resume"
expect_zsh "key " "clear|set|status"
expect_zsh "generate --s" "--service|--style"
expect_zsh "generate --service " "OpenAI|OpenRouter"
expect_zsh "generate --model " \
  'FLUX\ Dev|FLUX\ Schnell|GPT\ Image|Gemini\ 3\ Pro\ Image|Recraft\ V3|Recraft\ V4|Recraft\ V4.1|SDXL'
expect_zsh "resume --service=OpenAI --model " 'GPT-Image-1|GPT\ Image\ 1.5|GPT\ Image\ 2|GPT\ Image\ 2.5\ Flare|GPT\ Image\ 2.5\ Sunburst|GPT\ Image\ 2.6\ Flare|GPT\ Image\ 2.6\ Sunburst|Say\ \"Cheese\"'
expect_zsh "generate --jobs 4 --aspect " "16:9|1:1|9:16"
expect_zsh "generate " "Pack_1|prompts.txt"
expect_zsh "resume " "Pack_1"
expect_zsh "generate --out " "Pack_1"
expect_zsh "generate --quality " "auto|high|low|medium"
# Repeatable: offered again after one.
expect_zsh "generate --reference prompts.txt --refe" "--reference"
check_zsh_cases
save_service OpenAI
expect_zsh "generate --model G" \
  'GPT-Image-1|GPT\ Image\ 1.5|GPT\ Image\ 2|GPT\ Image\ 2.5\ Flare|GPT\ Image\ 2.5\ Sunburst|GPT\ Image\ 2.6\ Flare|GPT\ Image\ 2.6\ Sunburst'
check_zsh_cases
save_service ""

if [ "$failures" -ne 0 ]; then
  echo "$failures completion cases failed" >&2
  exit 1
fi
echo "completion: ok"
