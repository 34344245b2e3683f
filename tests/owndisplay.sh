#!/bin/sh
# Runs a test program on an X display of its own: a new Xvfb with test.sh's screen, gone with
# the program. A whole-program test's window takes the focus of the display it opens on, and a
# played walk then stalls: on displays of their own, such tests run beside each other.
#   tests/owndisplay.sh <program> [arguments...]
NUMBER=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$NUMBER" >/dev/null 2>&1 &
SERVER=$!
trap 'kill "$SERVER" 2>/dev/null; rm -f "$NUMBER"' EXIT
trap 'exit 143' TERM INT
TRIES=0
while [ ! -s "$NUMBER" ] && [ "$TRIES" -lt 400 ] && kill -0 "$SERVER" 2>/dev/null; do
    sleep 0.05
    TRIES=$((TRIES + 1))
done
DISPLAY_NUMBER=$(head -n 1 "$NUMBER")
if [ -z "$DISPLAY_NUMBER" ]; then
    echo "owndisplay.sh: Xvfb did not start" >&2
    exit 1
fi
DISPLAY=":$DISPLAY_NUMBER" "$@"
STATUS=$?
exit "$STATUS"
