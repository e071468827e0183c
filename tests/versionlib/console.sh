#!/bin/sh
# Runs COMMAND on a terminal of its own, which Wine makes the console window of the Windows
# program it starts, as a double-click in Explorer gives it a window of its own. Prints what the
# window showed, without the terminal's control sequences, then "exit status N". When the window
# shows "Press Enter", it waits a second, prints "waiting for Enter" if the program has not ended,
# and types Enter. With --prompt TEXT it looks for TEXT instead, the prompt in another language.
#   console.sh [--prompt TEXT] COMMAND...
set -u
prompt="Press Enter"
if [ "$1" = --prompt ]; then
    prompt=$2
    shift 2
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

command=
for word in "$@"; do
    command="$command '$(printf '%s' "$word" | sed "s/'/'\\\\''/g")'"
done
shown() {
    sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$dir/window" | tr -d '\r'
}

mkfifo "$dir/keys"
script -qec "$command" /dev/null <"$dir/keys" >"$dir/window" 2>&1 &
pid=$!
exec 3>"$dir/keys"
tries=0
while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 300 ]; do
    if shown | tr -d '\n' | grep -qF "$prompt"; then
        sleep 1
        if kill -0 "$pid" 2>/dev/null; then
            echo "waiting for Enter" >"$dir/note"
        fi
        printf '\r' >&3
        break
    fi
    sleep 0.1
    tries=$((tries + 1))
done
wait "$pid"
status=$?
exec 3>&-
shown
cat "$dir/note" 2>/dev/null
echo "exit status $status"
