#!/bin/sh
# Runs COMMAND with the player's My Games\Starfield in the Wine prefix PREFIX set to STATE (see
# documents.sh), and leaves it clean afterwards, also when COMMAND fails or is stopped: the tests
# after it, the game's among them, write their logs there.
#   with-documents.sh PREFIX STATE PLUGIN COMMAND...
set -u
here=$(dirname "$0")
prefix=$1 state=$2 plugin=$3
shift 3
trap '"$here/documents.sh" "$prefix" clean' EXIT
trap 'exit 143' TERM INT
"$here/documents.sh" "$prefix" "$state" "$plugin" || exit 1
"$@"
