#!/bin/sh
# Runs versionlib check in the current folder twice, with the Linux build LINUX and with the
# Windows build, COMMAND..., then prints what the Linux build wrote and its exit status, as
# status.sh does. When the two differ in what they wrote to standard output or in their exit
# status, it says "verdicts differ" and shows both. The Windows build ends its lines with CRLF and
# writes paths with backslashes, the Linux build LF and slashes; both outputs are compared with
# every backslash taken for a slash, Wine's drive Z: (the Linux root) left out, and without CRs,
# and are the same otherwise.
# Without a program at LINUX it is skipped (exit status 77).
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
"$linux" check >"$out/linux"
echo "exit status $?" >>"$out/linux"
"$@" check >"$out/windows"
echo "exit status $?" >>"$out/windows"
for build in linux windows; do
    tr '\\' '/' <"$out/$build" | tr -d '\r' | sed 's#Z:/#/#g' >"$out/$build.compared"
done
if cmp -s "$out/linux.compared" "$out/windows.compared"; then
    cat "$out/linux.compared"
else
    echo "verdicts differ: the Linux build's, then the Windows build's"
    cat "$out/linux" "$out/windows"
fi
