#!/bin/sh
# Makes FOLDER a game folder anew: the stand-in game STANDIN as its Starfield.exe, with the
# module STEAM_DLL beside it as steam_api64.dll unless it is "none", then runs the stand-in there
# once, with the words of STANDIN_OPTIONS, so that it writes its own address library for the
# store it is from. Then SFSE's loader and its runtime RUNTIME (the stand-in is the host: they
# need only be a 64-bit program and DLL that the loader takes, copies of the stand-in and of the
# plugin) and the plugin PLUGIN go in place, as a player installs them, and the shell command
# CHANGE, when not empty, is run in the folder. The rest is the emulator to run it with.
#   game-folder.sh FOLDER STANDIN STEAM_DLL PLUGIN RUNTIME STANDIN_OPTIONS CHANGE EMULATOR...
set -eu
folder=$1 standin=$2 steam=$3 plugin=$4 runtime=$5 options=$6 change=$7
shift 7
rm -rf "$folder"
mkdir -p "$folder"
cp "$standin" "$folder/Starfield.exe"
if [ "$steam" != none ]; then
    cp "$steam" "$folder/steam_api64.dll"
    options="$options --load steam_api64.dll"
fi
cd "$folder"
# shellcheck disable=SC2086 # the options are words
"$@" ./Starfield.exe $options --send "" >/dev/null
cp "$standin" sfse_loader.exe
cp "$plugin" "$runtime"
mkdir -p Data/SFSE/Plugins
cp "$plugin" Data/SFSE/Plugins/Corbelwick.dll
if [ -n "$change" ]; then
    sh -c "$change"
fi
