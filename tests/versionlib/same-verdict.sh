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
#   same-verdict.sh LINUX COMMAND...
set -u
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
