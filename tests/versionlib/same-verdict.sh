#!/bin/sh
# Runs versionlib check in the current folder, and check --json, each with the Linux build LINUX
# and with the Windows build, COMMAND..., then prints what the Linux build wrote and its exit
# status, as status.sh does. When the two differ in what they wrote to standard output or in
# their exit status, it says "verdicts differ" and shows both; when the JSON does not parse or
# its "exit" is not the exit status, it says "bad JSON". The Windows build ends its lines with
# CRLF and writes paths with backslashes, on drive Z: for the Linux root, the Linux build LF and
# slashes; both outputs are compared with those taken alike and each Documents folder, which the
# two find each its own way, written <Documents>, and are the same otherwise; a path in the
# prefix WINEPREFIX's drive C: is written as the Windows build writes it. CHECK_OPTIONS, when
# set, are more words for both checks. Without a program at LINUX it is skipped (exit status 77).
# With --start OPTIONS, the game's next start follows the check: the stand-in game in the current
# folder, run with the emulator of COMMAND (all of it but its last word, the Windows build) as
# SFSE's loader starts it (--sfse-files), with the address library already there and the words of
# OPTIONS. It prints "start: patching done." when the game was patched (and the log, where there
# is one, ends so), "start: English" when the log ends with the English stop, else "start: not
# patched: " and the log's last line, or without a log the stand-in's line that says why; then
# what the Linux build's check after the start says of it (its last start's lines, each after
# "after: "), and "check and start disagree" unless the check before it said OK (exit status 0)
# exactly when the start ended in one of the first two.
#   same-verdict.sh [--start OPTIONS] LINUX COMMAND...
set -u
start=
if [ "$1" = --start ]; then
    start=$2
    shift 2
fi
linux=$1
shift
if [ ! -x "$linux" ]; then
    echo "same-verdict.sh: no Linux build of versionlib at $linux: build the native preset first"
    exit 77
fi
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for form in text json; do
    option=
    [ $form = json ] && option=--json
    # shellcheck disable=SC2086 # the options are words
    "$linux" check $option ${CHECK_OPTIONS:-} >"$out/linux.$form"
    echo "exit status $?" >>"$out/linux.$form"
    # shellcheck disable=SC2086
    "$@" check $option ${CHECK_OPTIONS:-} >"$out/windows.$form"
    echo "exit status $?" >>"$out/windows.$form"
    for build in linux windows; do
        sed -e 's/\\\\/\\/g' "$out/$build.$form" | tr '\\' '/' | tr -d '\r' |
            sed -e "s#${WINEPREFIX:-/nonexistent}/drive_c/#C:/#g" -e 's#Z:/#/#g' \
                -e 's#[^ "]*/Documents/My Games/#<Documents>/My Games/#g' \
                >"$out/$build.$form.compared"
    done
    if ! cmp -s "$out/linux.$form.compared" "$out/windows.$form.compared"; then
        echo "verdicts differ: the Linux build's, then the Windows build's"
        cat "$out/linux.$form" "$out/windows.$form"
        exit 1
    fi
done
status=$(tail -n 1 "$out/linux.json" | sed 's/exit status //')
sed '$d' "$out/linux.json" | python3 -c 'import json, sys; sys.exit(json.load(sys.stdin)["exit"] != int(sys.argv[1]))' "$status" ||
    echo "bad JSON"
cat "$out/linux.text.compared"
[ -z "$start" ] && exit 0

emulator=
count=0
for word in "$@"; do
    count=$((count + 1))
    [ "$count" -lt $# ] && emulator="$emulator '$word'"
done
eval "$emulator ./Starfield.exe --keep-address-library --sfse-files $start" >"$out/start" 2>&1
log=
for found in "$WINEPREFIX"/drive_c/users/*/Documents/My\ Games/Starfield/SFSE/Logs/Corbelwick.log; do
    [ -f "$found" ] && log=$found
done
last=
[ -n "$log" ] && last=$(tail -n 1 "$log" | tr -d '\r')
if grep -q '^host: game after: PlayerNameAndAddressGetter byte 2 returns 2$' "$out/start" &&
    case $log:$last in :* | *"] patching done.") true ;; *) false ;; esac; then
    ended="patching done."
else
    case $last in
    *"] LanguageIndex [1] is English. Shutting down.") ended=English ;;
    "")
        # Without a log, the stand-in's line that says why nothing loaded.
        why=$(grep -m 1 -e '^host: cannot load' -e '^host: SFSE: ' "$out/start" | tr -d '\r')
        ended="not patched: ${why:-no log}"
        ;;
    *) ended="not patched: $last" ;;
    esac
fi
echo "start: $ended"
# What a check after it tells of this start, its last start's part, each line after "after: ".
"$linux" check | sed -n '/^  last start: /,/^[^ ]/p' | sed -e '$d' -e 's/^/after: /'
checked=$(tail -n 1 "$out/linux.text" | sed 's/exit status //')
case $ended in
"patching done." | English) [ "$checked" = 0 ] || echo "check and start disagree" ;;
*) [ "$checked" != 0 ] || echo "check and start disagree" ;;
esac
