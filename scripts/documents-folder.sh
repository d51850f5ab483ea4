# Sourced by the start scripts. Tarmel keeps its data files in the user's Documents folder and
# stops at start-up without one, which a fresh account may not have yet: create it where the
# desktop's user-dirs file (or the usual default) says it belongs.
documents_dir=$(
    # The user-dirs file is written in shell syntax to be sourced like this.
    # shellcheck disable=SC1090,SC1091
    . "${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs" 2>/dev/null
    echo "${XDG_DOCUMENTS_DIR:-$HOME/Documents}"
)
mkdir -p "$documents_dir"
