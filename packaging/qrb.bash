# bash completion for qrb, the Talvern Quorbis command-line tool.

_qrb_catalogues()
{
    COMPREPLY+=($(compgen -f -X '!*.qrb' -- "$cur"))
    compopt -o filenames 2>/dev/null
    # Folders too, so that the user can walk to the catalogue.
    COMPREPLY+=($(compgen -d -- "$cur"))
}

_qrb()
{
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion || return
    else
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
    COMPREPLY=()

    local commands="create scan rescan verify mkdir ls tree show attach edit rm mv path search total
        report export import compress repair password info dupes library"
    local global="--user --password-file --password --lang --json --help --version"
    local scan_opts="--caption --comment --parent --include --exclude --no-subfolders
        --date --date-from --date-to --size-from --size-to --no-archives
        --no-executables --no-hypertext --no-audio-cd --no-images --no-audio --no-pdf
        --no-documents --no-image-previews --audio-previews --no-text-cache
        --text-masks --text-limit --no-text-cut --quick --removable --checksums"
    local search_opts="--include --exclude --no-subfolders --date --date-from --date-to
        --size-from --size-to --attach --content --match-case --whole-word --limit
        --library --no-index --explain"

    case $prev in
        --lang) COMPREPLY=($(compgen -W "en ru" -- "$cur")); return ;;
        --date) COMPREPLY=($(compgen -W "created modified accessed" -- "$cur")); return ;;
        --attach) COMPREPLY=($(compgen -W "any none sound image text" -- "$cur")); return ;;
        --format) COMPREPLY=($(compgen -W "html xml text" -- "$cur")); return ;;
        --by) COMPREPLY=($(compgen -W "checksum name-size" -- "$cur")); return ;;
        --comment-file|--properties-file|--password-file)
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur")); return ;;
        --password|--caption|--comment|--parent|--include|--exclude|--date-from|--date-to|\
        --size-from|--size-to|--text-masks|--text-limit|--content|--limit|--name|--min-size)
            return ;;
    esac

    # The command is the first word that is not a global option or its value.
    local i command="" arg=0
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --user|--password|--password-file|--lang) ((i++)) ;;
            -*) ;;
            *) if [[ -z $command ]]; then command=${words[i]}; else ((arg++)); fi ;;
        esac
    done

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$global" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local opts="--help --json"
        case $command in
            scan|info) opts+=" $scan_opts" ;;
            search) opts+=" $search_opts" ;;
            mkdir) opts+=" --comment" ;;
            edit) opts+=" --name --comment --comment-file --properties-file" ;;
            report) opts+=" --format --subfolders --exact --health" ;;
            dupes) opts+=" --by --min-size --unique" ;;
        esac
        COMPREPLY=($(compgen -W "$opts" -- "$cur"))
        return
    fi

    # Which positional arguments are files: the catalogue first, then per command.
    case $command:$arg in
        info:0) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
        scan:1|rescan:2|verify:2) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -d -- "$cur")) ;;
        attach:2|report:2) compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur")) ;;
        library:0) COMPREPLY=($(compgen -W "add remove list" -- "$cur")) ;;
        library:*)
            if [[ ${words[*]} == *" remove "* ]]; then
                local IFS=$'\n'
                COMPREPLY=($(compgen -W "$(qrb library list 2>/dev/null | cut -f1)" -- "$cur"))
            else
                compopt -o filenames 2>/dev/null; COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        export:2|import:2|dupes:*|search:*|*:0) _qrb_catalogues ;;
    esac
} &&
complete -F _qrb qrb
