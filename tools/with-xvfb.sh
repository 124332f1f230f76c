#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is stopped
# afterwards. Without Xvfb the command runs as it is (window tests skip).
#
# Xvfb chooses a free display itself and reports its number on a pipe only
# once it accepts connections; waiting for the socket file alone is not
# enough on a slow machine (the first start also compiles the keymap).
# -noreset: by default the server resets when its last client leaves, and a
# window test starting during that reset is refused its connection.
set -uo pipefail
if ! command -v Xvfb >/dev/null; then exec "$@"; fi
ready=$(mktemp -u /tmp/vesk-xvfb-XXXXXX)
mkfifo "$ready"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 -nolisten tcp 3>"$ready" >/dev/null 2>&1 &
xpid=$!
n=$(timeout 120 head -n1 "$ready")
rm -f "$ready"
if [ -z "$n" ]; then
  echo "with-xvfb: the X server did not start" >&2
  kill "$xpid" 2>/dev/null
  exit 1
fi
DISPLAY=:$n "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
