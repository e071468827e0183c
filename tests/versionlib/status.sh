#!/bin/sh
# Runs COMMAND, then prints "exit status N", so that a test's regular expression matches what the
# command wrote and how it ended at once. With --stdout FILE its standard output goes to FILE.
#   status.sh [--stdout FILE] COMMAND...
if [ "$1" = --stdout ]; then
    out=$2
    shift 2
    "$@" >"$out"
else
    "$@"
fi
echo "exit status $?"
