# bash completion for orvanta-cli                           -*- shell-script -*-
#
# Completes the commands, their options, and the values of --service, --model, --style,
# --aspect and --variations. Every list comes from the program being completed (its --help and
# its `models` listing), so the completion follows the installed version and the user's
# ~/.orvanta/models.json; --model offers the models of the service the command would use.

# The program the command line names (a build folder's copy answers with its own lists).
_orvanta_cli_program() {
    local program=$1
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    if [[ $program == */* && ! -x $program ]]; then
        program=orvanta-cli
    fi
    printf '%s\n' "$program"
}

# The entries of one section ("Options" or "Subcommands") of `PROGRAM WORDS... --help`, one a
# line: the names, then " VALUE" when the option takes one ("-h,--help", "--service TEXT").
_orvanta_cli_help_entries() {
    local section=$1
    shift
    "$@" --help 2>/dev/null | awk -v section="$section:" '
        /^[^ ]/ { inside = ($0 == section); next }
        inside && /^  [^ ]/ { sub(/^  /, ""); sub(/  .*/, ""); print }'
}

# The entries under one heading of `PROGRAM models` ("Services", "Styles", "Sizes",
# "Variations"), without the default's mark; with a third argument "default", only the
# default one.
_orvanta_cli_listed() {
    "$1" models 2>/dev/null | awk -v heading="$2" -v only_default="${3-}" '
        /^[^ ]/ { inside = (index($0, heading) == 1); next }
        inside && /^  [^ ]/ {
            entry = substr($0, 3)
            marked = sub(/ \(default\)$/, "", entry)
            if (only_default == "" || marked) print entry
        }'
}

# The model names of one service from `PROGRAM models --json`, the user's own included.
_orvanta_cli_models() {
    "$1" models --json 2>/dev/null | awk -v service="$2" '
        # A JSON string member on a line of its own: its value without the escapes.
        function member_value(line,    text, out, i, c) {
            text = line
            sub(/^[ \t]*"[a-z_]+": "/, "", text)
            sub(/",?[ \t]*$/, "", text)
            out = ""
            for (i = 1; i <= length(text); i++) {
                c = substr(text, i, 1)
                if (c == "\\") {
                    c = substr(text, ++i, 1)
                    if (c == "t") c = "\t"
                }
                out = out c
            }
            return out
        }
        /^[ \t]*"service": "/ { current = member_value($0) }
        /^[ \t]*"name": "/ && current == service { print member_value($0) }'
}

# The service a command uses when --service is not given: the window's saved one when the
# program lists it, else the program's default.
_orvanta_cli_saved_service() {
    local program=$1 saved service
    saved=$(sed -n 's/.*"ai_provider"[[:space:]]*:[[:space:]]*"\([^"\\]*\)".*/\1/p' \
        "$HOME/.orvanta/settings.json" 2>/dev/null | head -n 1)
    if [[ -n $saved ]]; then
        while IFS= read -r service; do
            [[ $service == "$saved" ]] && { printf '%s\n' "$saved"; return; }
        done < <(_orvanta_cli_listed "$program" Services)
    fi
    _orvanta_cli_listed "$program" Services default
}

# Sets COMPREPLY to the lines of standard input that start with the word being completed
# ($1, as typed: quoted or with backslashes), quoted for the command line unless the word
# opened a quote itself.
_orvanta_cli_reply() {
    local typed=$1 quote="" plain="" i candidate
    case $typed in
        \'* | \"*)
            quote=${typed:0:1}
            typed=${typed:1}
            ;;
    esac
    for ((i = 0; i < ${#typed}; i++)); do
        [[ -z $quote && ${typed:i:1} == \\ ]] && ((i++))
        plain+=${typed:i:1}
    done
    COMPREPLY=()
    while IFS= read -r candidate; do
        [[ -n $candidate && $candidate == "$plain"* ]] || continue
        if [[ -z $quote ]]; then
            printf -v candidate '%q' "$candidate"
        fi
        COMPREPLY+=("$candidate")
    done
    __ltrim_colon_completions "$1"
}

# Reads the options and subcommands of the command path "${path[@]}" into the caller's
# options, valued (those taking a value) and commands.
_orvanta_cli_read_level() {
    options=() valued=() commands=()
    while IFS= read -r entry; do
        IFS=, read -ra names <<<"${entry%% *}"
        options+=("${names[@]}")
        [[ $entry == *" "* ]] && valued+=("${names[@]}")
    done < <(_orvanta_cli_help_entries Options "$program" "${path[@]}")
    mapfile -t commands < <(_orvanta_cli_help_entries Subcommands "$program" "${path[@]}")
}

_orvanta_cli() {
    local cur prev words cword split
    _init_completion -s -n : || return

    local program
    program=$(_orvanta_cli_program "${words[0]}")

    # Walk the words before the cursor: the command path (e.g. "key set"), the options that
    # take a value at that level, and how many operands were given.
    local -a path=() options=() valued=() commands=() names=()
    local entry i word operands=0 service=""
    _orvanta_cli_read_level
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        case $word in
            --service=*) service=${word#--service=} ;;
            --service) ((i + 1 < cword)) && service=${words[i + 1]} ;;
        esac
        if [[ $word == -* ]]; then
            if [[ $word != *=* && " ${valued[*]} " == *" $word "* ]]; then
                ((i++))
            fi
        elif ((${#commands[@]})) && [[ " ${commands[*]} " == *" $word "* ]]; then
            path+=("$word")
            operands=0
            _orvanta_cli_read_level
        else
            ((operands++))
        fi
    done

    if [[ " ${valued[*]} " == *" $prev "* ]]; then
        case $prev in
            --service) _orvanta_cli_reply "$cur" < <(_orvanta_cli_listed "$program" Services) ;;
            --style) _orvanta_cli_reply "$cur" < <(_orvanta_cli_listed "$program" Styles) ;;
            --aspect) _orvanta_cli_reply "$cur" < <(_orvanta_cli_listed "$program" Sizes) ;;
            --variations) _orvanta_cli_reply "$cur" < <(_orvanta_cli_listed "$program" Variations) ;;
            --model)
                [[ -n $service ]] || service=$(_orvanta_cli_saved_service "$program")
                _orvanta_cli_reply "$cur" < <(_orvanta_cli_models "$program" "$service")
                ;;
            --background) _orvanta_cli_reply "$cur" < <(printf '%s\n' auto transparent opaque) ;;
            --format) _orvanta_cli_reply "$cur" < <(printf '%s\n' png webp jpeg) ;;
            --quality) _orvanta_cli_reply "$cur" < <(printf '%s\n' auto low medium high) ;;
            --reference) _filedir '@(png|jpg|jpeg|webp|PNG|JPG|JPEG|WEBP)' ;;
            --api-key-file) _filedir ;;
            --out) _filedir -d ;;
        esac
        return
    fi
    [[ $split == true ]] && return

    if [[ $cur == -* ]]; then
        _orvanta_cli_reply "$cur" < <(printf '%s\n' "${options[@]}")
    elif ((${#commands[@]})); then
        _orvanta_cli_reply "$cur" < <(printf '%s\n' "${commands[@]}")
    elif ((operands == 0)); then
        case ${path[*]} in
            generate) _filedir ;;
            resume) _filedir -d ;;
        esac
    fi
} &&
    complete -F _orvanta_cli orvanta-cli

# ex: filetype=sh
