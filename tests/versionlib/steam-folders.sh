#!/bin/sh
# Makes DIR anew: the places a player's games are installed to, for the tests of versionlib check
# run with no game in the current folder. STANDIN is the stand-in game, STEAM_DLL Steam's module,
# PLUGIN the plugin and RUNTIME the name of SFSE's runtime, which each game folder gets (see
# game-folder.sh), with an empty Proton prefix for each Steam library's copy; the rest is the
# emulator the stand-in runs with.
#   DIR/elsewhere               an empty folder to run in
#   DIR/home                    a Linux home: Steam's folder .local/share/Steam, its link
#                               .steam/steam and Flatpak's Steam folder, whose lists name the
#                               libraries DIR/lib1 (no Starfield) and DIR/lib2, the second one
#                               twice
#   DIR/steam                   a Windows Steam folder whose list names the same two libraries
#   DIR/lib2/.../Starfield      Steam's copy of the game with its address library
#   DIR/damaged                 a home whose Steam folder's list is cut short, the game in Steam's
#                               own library
#   DIR/empty-home              a home without Steam
#   DIR/xbox                    the Xbox app's copy, without an address library
#   DIR/two-home, DIR/steam-two a Linux home and a Windows Steam folder whose lists name Steam's
#                               own library, without the game, then DIR/lib3, whose copy lacks
#                               its address library, then DIR/lib2: the failing game first
#   steam-folders.sh DIR STANDIN STEAM_DLL PLUGIN RUNTIME EMULATOR...
set -eu
dir=$1 standin=$2 steam_dll=$3 plugin=$4 runtime=$5
shift 5
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$dir"
mkdir -p "$dir/elsewhere" "$dir/empty-home" "$dir/lib1/steamapps/common"

# list FILE NEWLINE PATH1 PATH2...: a libraryfolders.vdf as Steam writes it, Starfield in the
# second library and after.
list() {
    file=$1 nl=$2
    shift 2
    mkdir -p "$(dirname "$file")"
    {
        printf '"libraryfolders"%s{%s' "$nl" "$nl"
        index=0
        for path in "$@"; do
            app=228980
            [ "$index" -gt 0 ] && app=1716740
            printf '\t"%s"%s\t{%s\t\t"path"\t\t"%s"%s\t\t"apps"%s\t\t{%s\t\t\t"%s"\t\t"1"%s\t\t}%s\t}%s' \
                "$index" "$nl" "$nl" "$path" "$nl" "$nl" "$nl" "$app" "$nl" "$nl" "$nl"
            index=$((index + 1))
        done
        printf '}%s' "$nl"
    } >"$file"
}
# The Windows path of a folder here, its backslashes doubled as in the file.
windows() {
    printf 'Z:%s' "$1" | sed 's#/#\\\\#g'
}

nl=$(printf '\n_')
nl=${nl%_}
crlf=$(printf '\r\n_')
crlf=${crlf%_}
list "$dir/home/.local/share/Steam/steamapps/libraryfolders.vdf" "$nl" "$dir/lib1" "$dir/lib2"
mkdir -p "$dir/home/.steam"
ln -s ../.local/share/Steam "$dir/home/.steam/steam"
list "$dir/home/.var/app/com.valvesoftware.Steam/.local/share/Steam/steamapps/libraryfolders.vdf" \
    "$nl" "$dir/home/.var/app/com.valvesoftware.Steam/.local/share/Steam" "$dir/lib2"
list "$dir/steam/steamapps/libraryfolders.vdf" "$crlf" "$(windows "$dir/lib1")" \
    "$(windows "$dir/lib2")"
two=$dir/two-home/.local/share/Steam
list "$two/steamapps/libraryfolders.vdf" "$nl" "$two" "$dir/lib3" "$dir/lib2"
list "$dir/steam-two/steamapps/libraryfolders.vdf" "$crlf" "$(windows "$dir/steam-two")" \
    "$(windows "$dir/lib3")" "$(windows "$dir/lib2")"

damaged=$dir/damaged/.local/share/Steam
list "$damaged/steamapps/libraryfolders.vdf" "$nl" "$damaged" "$dir/lib2"
head -c 60 "$damaged/steamapps/libraryfolders.vdf" >"$damaged/steamapps/cut.vdf"
mv "$damaged/steamapps/cut.vdf" "$damaged/steamapps/libraryfolders.vdf"

for library in "$dir/lib2" "$damaged"; do
    "$here/game-folder.sh" "$library/steamapps/common/Starfield" "$standin" "$steam_dll" \
        "$plugin" "$runtime" "" "" "$@"
    mkdir -p "$library/steamapps/compatdata/1716740/pfx/drive_c/users/steamuser/Documents"
done
"$here/game-folder.sh" "$dir/lib3/steamapps/common/Starfield" "$standin" "$steam_dll" "$plugin" \
    "$runtime" "--keep-address-library" "" "$@"
mkdir -p "$dir/lib3/steamapps/compatdata/1716740/pfx/drive_c/users/steamuser/Documents"
"$here/game-folder.sh" "$dir/xbox" "$standin" none "$plugin" "$runtime" \
    "--keep-address-library" "" "$@"
