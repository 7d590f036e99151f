#!/bin/sh
# Runs inside the test root: starts the installed program headless as the
# given user, with the environment a fresh login has (no runtime folder),
# waits until its register is open, ends it with SIGTERM and checks that it
# ended cleanly.
user=$1
home=$(getent passwd "$user" | cut -d: -f6)
db="$home/.local/share/Wokandor/Baza/WokandorDB.gdb"
log="/tmp/wokandor-$user.log"
cd /
setpriv --reuid="$user" --regid="$user" --init-groups \
  env -i HOME="$home" USER="$user" LOGNAME="$user" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  wokandor > "$log" 2>&1 &
pid=$!
n=0
until [ -e "$db" ] && ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF "$db"; do
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "the program ended before it opened $db:"; cat "$log"; exit 1
  fi
  n=$((n + 1))
  if [ "$n" -gt 600 ]; then
    echo "the program did not open $db within 60 s:"; cat "$log"; exit 1
  fi
  sleep 0.1
done
# Past the start-up pause, in the event loop.
sleep 2
kill -TERM "$pid"
wait "$pid"
rc=$?
if [ "$rc" -ne 0 ]; then
  echo "the program ended with exit code $rc:"; cat "$log"; exit 1
fi
cat "$log"
