# bash completion for stillreel                              -*- shell-script -*-
# Completes the options of each mode: a single run's /i /o /p /s /m /q /a /x
# and --headless, the --batch options, the --thumbnail options, the
# --previews options.

_stillreel_batch_options='--recursive --grid --size --position --quality --output-dir
  --skip-existing --overwrite --jobs --shard --json --frames-from --skip-blank --pick --previews --interval --tile --width
  --formats --help -h
  --one-based --shard-count --dry-run
  --ext'
_stillreel_batch_options+=' --json-lines'
_stillreel_thumbnail_options='-s --size --time-limit --no-skip-blank --help -h'
_stillreel_previews_options='--interval --tile --width --formats --quality --skip-existing'
# The picture formats of --format, in batch and thumbnail runs.
_stillreel_picture_formats='jpeg png webp'
_stillreel_batch_options+=' --format'
_stillreel_thumbnail_options+=' --format'
_stillreel_single_options='/i /o /p /s /m /q /a /x --headless --batch --thumbnail --previews --help -h --version'

_stillreel()
{
    local cur prev words cword
    _init_completion -n = || return

    local mode=single
    case ${words[1]-} in
        --batch) mode=batch ;;
        --thumbnail) mode=thumbnail ;;
        --previews) mode=previews ;;
    esac

    # After "--" every word is a path.
    local i
    for ((i = 2; i < cword; i++)); do
        if [[ $mode != single && ${words[i]} == -- ]]; then
            _filedir
            return
        fi
    done

    case $mode in
        batch)
            case $prev in
                --output-dir) _filedir -d; return ;;
                --frames-from) _filedir json; return ;;
                --grid | --size | --position | --quality | --jobs | --interval | --tile | --width) return ;;
                --shard) COMPREPLY=($(compgen -W 'env' -- "$cur")); return ;;
                --shard-count | --ext) return ;;
                --formats) COMPREPLY=($(compgen -W 'vtt vtt,hls vtt,hls,bif bif' -- "$cur")); return ;;
                --pick) COMPREPLY=($(compgen -W 'even shots' -- "$cur")); return ;;
                --format) COMPREPLY=($(compgen -W "$_stillreel_picture_formats" -- "$cur")); return ;;
            esac
            case $cur in
                --format=*) COMPREPLY=($(compgen -P --format= -W "$_stillreel_picture_formats" -- "${cur#*=}")); return ;;
                --pick=*) cur=${cur#*=}; COMPREPLY=($(compgen -W 'even shots' -- "$cur")); return ;;
                --output-dir=*) cur=${cur#*=}; _filedir -d; return ;;
                --frames-from=*) cur=${cur#*=}; _filedir json; return ;;
                --*=*) return ;;
                -*) COMPREPLY=($(compgen -W "$_stillreel_batch_options --" -- "$cur")); return ;;
            esac
            _filedir
            ;;
        previews)
            if ((cword == 2)); then
                _filedir -d
                return
            fi
            case $prev in
                --interval | --tile | --width | --quality) return ;;
                --formats) COMPREPLY=($(compgen -W 'vtt vtt,hls vtt,hls,bif bif' -- "$cur")); return ;;
            esac
            case $cur in
                -*) COMPREPLY=($(compgen -W "$_stillreel_previews_options --" -- "$cur")); return ;;
            esac
            _filedir
            ;;
        thumbnail)
            case $prev in
                -s | --size | --time-limit) return ;;
                --format) COMPREPLY=($(compgen -W "$_stillreel_picture_formats" -- "$cur")); return ;;
            esac
            case $cur in
                --format=*) COMPREPLY=($(compgen -P --format= -W "$_stillreel_picture_formats" -- "${cur#*=}")); return ;;
                --*=*) return ;;
                -*) COMPREPLY=($(compgen -W "$_stillreel_thumbnail_options --" -- "$cur")); return ;;
            esac
            _filedir
            ;;
        single)
            case $prev in
                /[iI] | /[oO]) _filedir; return ;;
                /[pPsSmMqQ]) return ;;
                /[aA]) COMPREPLY=($(compgen -W '0 1' -- "$cur")); return ;;
            esac
            if [[ $cur == /* && ${#cur} -le 2 ]] || [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "$_stillreel_single_options" -- "$cur"))
                [[ $cur == /* ]] && _filedir
                return
            fi
            _filedir
            ;;
    esac
} &&
    complete -F _stillreel stillreel

# ex: filetype=sh
