# bash completion for videodvd: its commands, each command's options, the
# values of --media, --progress and --layer-break, folders for FOLDER and
# --against, files for -o and verify's IMAGE.
# Installed as share/bash-completion/completions/videodvd (and mkisofs links
# complete as mkisofs does, so they are left alone).

_videodvd() {
  local cur prev command i
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD-1]}"
  command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in
      check|plan|map|image|size|verify|mkisofs) command="${COMP_WORDS[i]}"; break ;;
    esac
  done

  if [[ -z "$command" ]]; then
    COMPREPLY=($(compgen -W "check plan map image size verify mkisofs --help --version" -- "$cur"))
    return
  fi

  case "$prev" in
    -o)
      COMPREPLY=($(compgen -f -- "$cur"))
      return ;;
    -V|--layer0-sectors) return ;;
    --against)
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
    --media)
      COMPREPLY=($(compgen -W "dvd5 dvd9 dvd-r dvd+r dvd-r-dl dvd+r-dl" -- "$cur"))
      return ;;
    --layer-break)
      COMPREPLY=($(compgen -W "auto" -- "$cur"))
      return ;;
    --progress)
      COMPREPLY=($(compgen -W "json bar none" -- "$cur"))
      return ;;
  esac

  local options
  case "$command" in
    check) options="--strict --json --media --layer0-sectors --follow-links --uppercase" ;;
    plan) options="--json --media --layer0-sectors --follow-links --uppercase" ;;
    map) options="-o --media --layer0-sectors --follow-links --uppercase" ;;
    image) options="-o -V --media --force --follow-links --uppercase --progress --layer-break --layer0-sectors
      --non-seamless-break" ;;
    size) options="--bytes --json -V --media --layer0-sectors --layer-break --force --follow-links --uppercase" ;;
    verify) options="--against --json --strict" ;;
    mkisofs) options="-dvd-video -udf -V -o -print-size -quiet -v -J -r -R" ;;
  esac
  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
  elif [[ "$command" == verify ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  else
    COMPREPLY=($(compgen -d -- "$cur"))
  fi
}

complete -o filenames -F _videodvd videodvd
