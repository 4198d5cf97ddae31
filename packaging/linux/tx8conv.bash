# Bash completion of tx8conv: the options of `tx8conv --help`, the modes of --missing,
# folders after -s and -t, files after --map and --options, records after --report (.json,
# .html) and --answers (.json). bash-completion loads it on the
# first Tab after "tx8conv".

_tx8conv() {
  # shellcheck disable=SC2034  # words and cword are _init_completion's, kept local here
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -s | --source | -t | --target)
      _filedir -d
      return
      ;;
    --map | --options)
      _filedir
      return
      ;;
    --report)
      _filedir '@(json|html)'
      return
      ;;
    --answers)
      _filedir json
      return
      ;;
    --missing)
      mapfile -t COMPREPLY < <(compgen -W 'ask skip abort' -- "$cur")
      return
      ;;
    # Free text: a mask, an extension or a prefix has nothing to offer.
    -m | --mask | -e | --ext | --prefix | --suffix | --threads)
      return
      ;;
    -h | --help | --version)
      return
      ;;
  esac
  $split && return

  # tx8conv takes no other arguments, so every word is an option.
  mapfile -t COMPREPLY < <(compgen -W '-h --help --version -s --source -t --target -m --mask
    -e --ext --prefix --suffix --remove-m40-m41 --keep-m40-m41 --map --options --missing
    --threads -n --dry-run --check --report --answers -q --quiet' -- "$cur")
} &&
  complete -F _tx8conv tx8conv
