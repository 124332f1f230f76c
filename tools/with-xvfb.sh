#!/usr/bin/env bash
# Runs a command with DISPLAY set to a private Xvfb server, which is stopped
# afterwards. Without Xvfb the command runs as it is (window tests skip).
set -uo pipefail
if ! command -v Xvfb >/dev/null; then exec "$@"; fi
for n in $(seq 90 140); do
  [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || break
done
Xvfb :$n -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.1; done
DISPLAY=:$n "$@"
rc=$?
kill "$xpid" 2>/dev/null
wait "$xpid" 2>/dev/null
exit $rc
