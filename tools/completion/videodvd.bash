# bash completion for videodvd: its commands, each command's options, the
# values of the options that take a word from a list (--media, --progress,
# --layer-break, --speed), folders for FOLDER and --against, files for -o, verify's
# IMAGE, burn's FOLDER|IMAGE and mkisofs's lists and -x. Both `--progress json` and `--progress=json` are completed.
# Installed as share/bash-completion/completions/videodvd (and mkisofs links
# complete as mkisofs does, so they are left alone).
#
# A new option goes into _videodvd_options (the commands that take it) and, when
# it takes a value, into _videodvd_value (what that value is). The tool's suite
# checks that every option each command's --help lists is offered here.

# The commands, in the order --help lists them.
_videodvd_commands="check plan map image size verify burn drives mkisofs"

# The options of command $1.
_videodvd_options() {
  local medium="--media --layer0-sectors"
  local tree="-V --force --follow-links --uppercase --exclude-junk"
  case "$1" in
    check) echo "--strict --json $medium --follow-links --uppercase --exclude-junk" ;;
    plan) echo "--json $medium --follow-links --uppercase --exclude-junk" ;;
    map) echo "-o $medium --follow-links --uppercase --exclude-junk" ;;
    image) echo "-o $medium --layer-break --non-seamless-break $tree --progress" ;;
    size) echo "--bytes --json $medium --layer-break $tree" ;;
    verify) echo "--against --json --strict $medium --layer-break --progress" ;;
    burn)
      echo "--drive --speed --dummy --eject --no-verify $medium --layer-break $tree --progress" ;;
    drives) echo "--json" ;;
    mkisofs)
      echo "-dvd-video -udf -V -volid -o -output -print-size -quiet -v -verbose -J -joliet -r -R -rock -f"
      echo "-follow-links -A -appid -sysid -publisher -preparer -volset -volset-size -volset-seqno -input-charset"
      echo "-jcharset -iso-level -sort -gui -l -D -allow-limited-size -no-cache-inodes -help -version"
      echo "-graft-points -path-list -m -exclude -exclude-list -x -exclude-path" ;;
  esac
  [[ "$1" == mkisofs ]] || echo "-h --help"
}

# What the value of option $1 of command $2 is: "words W...", "files", "folders",
# "text" (nothing to offer), or nothing when the option takes no value.
_videodvd_value() {
  case "$1" in
    -o|-output|-sort|-path-list|-exclude-list|-x|-exclude-path) echo "files" ;;
    --against) echo "folders" ;;
    --drive) echo "text" ;;
    --speed) echo "words max" ;;
    -m|-exclude|-V|-volid|--layer0-sectors|-A|-appid|-sysid|-publisher|-preparer|-volset|-volset-size|-volset-seqno|-iso-level)
      echo "text" ;;
    -input-charset|-jcharset) echo "words utf8" ;;
    --media) echo "words dvd5 dvd9 dvd-r dvd+r dvd-rw dvd+rw dvd-r-dl dvd+r-dl" ;;
    --progress) echo "words json bar none" ;;
    --layer-break) [[ "$2" == image || "$2" == size || "$2" == burn ]] && echo "words auto" || echo "text" ;;
  esac
}

# Sets COMPREPLY to the completions of `cur` for a value of kind $1 ($2... the words).
_videodvd_complete_value() {
  local kind="$1"
  shift
  case "$kind" in
    words) COMPREPLY=($(compgen -W "$*" -- "$cur")) ;;
    files) COMPREPLY=($(compgen -f -- "$cur")) ;;
    folders) COMPREPLY=($(compgen -d -- "$cur")) ;;
    *) COMPREPLY=() ;;
  esac
}

_videodvd() {
  local cur prev command i value
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev=""
  ((COMP_CWORD > 0)) && prev="${COMP_WORDS[COMP_CWORD-1]}"
  COMPREPLY=()
  command=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ " $_videodvd_commands " == *" ${COMP_WORDS[i]} "* ]]; then
      command="${COMP_WORDS[i]}"
      break
    fi
  done

  if [[ -z "$command" ]]; then
    COMPREPLY=($(compgen -W "$_videodvd_commands -h --help --version" -- "$cur"))
    return
  fi

  # --option=value: bash splits it at '=' into "--option" "=" "value" (COMP_WORDBREAKS
  # holds '='), or leaves it one word when it does not.
  if [[ "$cur" == "=" && COMP_CWORD -ge 2 ]]; then
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    cur=""
  elif [[ "$prev" == "=" && COMP_CWORD -ge 3 ]]; then
    prev="${COMP_WORDS[COMP_CWORD-2]}"
  elif [[ "$cur" == --*=* ]]; then
    value="$(_videodvd_value "${cur%%=*}" "$command")"
    if [[ -n "$value" ]]; then
      local option="${cur%%=*}"
      cur="${cur#*=}"
      _videodvd_complete_value $value
      for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]="$option=${COMPREPLY[i]}"; done
      return
    fi
  fi

  if [[ "$prev" == -* && " $(_videodvd_options "$command" | tr '\n' ' ') " == *" $prev "* ]]; then
    value="$(_videodvd_value "$prev" "$command")"
    if [[ -n "$value" ]]; then
      _videodvd_complete_value $value
      return
    fi
  fi

  if [[ "$cur" == -* ]]; then
    COMPREPLY=($(compgen -W "$(_videodvd_options "$command")" -- "$cur"))
  elif [[ "$command" == verify || "$command" == burn ]]; then
    COMPREPLY=($(compgen -f -- "$cur"))
  else
    COMPREPLY=($(compgen -d -- "$cur"))
  fi
}

complete -o filenames -F _videodvd videodvd
