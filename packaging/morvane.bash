# Bash completion of morvane's commands, options and paths. The commands and options are read from
# the help of the program being completed, so they are always those that this program accepts.

# The names in the help's section `heading`: the first word of each entry, split at commas.
_morvane_names() {
    awk -v heading="$1:" '
        $0 == heading { on = 1; next }
        /^[^ ]/ { on = 0 }
        on && /^  [^ ]/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }
    '
}

# Whether the help shows `option` with the kind of its value ("-j,--jobs UINT:1-1024").
_morvane_takes_value() {
    awk -v option="$1" '
        /^  -[^ ]+ [^ ]/ {
            n = split($1, names, ",")
            for (i = 1; i <= n; i++) found += names[i] == option
        }
        END { exit !found }
    '
}

_morvane() {
    local program=${1/#\~/$HOME} cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]} command= i help
    # The options before the command take no value, so the first other word is the command.
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ ${COMP_WORDS[i]} != -* ]]; then
            command=${COMP_WORDS[i]}
            break
        fi
    done
    COMPREPLY=()
    help=$("$program" --help 2>/dev/null) || return 0
    if [[ -z $command ]]; then
        local section=Subcommands
        [[ $cur == -* ]] && section=Options
        mapfile -t COMPREPLY < <(compgen -W "$(_morvane_names $section <<<"$help")" -- "$cur")
        return 0
    fi
    # Nothing to offer after a word that is no command.
    _morvane_names Subcommands <<<"$help" | grep -qxF -- "$command" || return 0
    help=$("$program" "$command" --help 2>/dev/null) || return 0
    # A number or another value of an option, not a path.
    if [[ $prev == -* ]] && _morvane_takes_value "$prev" <<<"$help"; then
        return 0
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$(_morvane_names Options <<<"$help")" -- "$cur")
        return 0
    fi
    # validate reads a model file; every other command takes folders.
    compopt -o filenames 2>/dev/null
    if [[ $command == validate ]]; then
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    else
        mapfile -t COMPREPLY < <(compgen -d -- "$cur")
    fi
}

complete -F _morvane morvane
