#!/bin/sh
# Starts enlightenment for a private display: its standard profile in HOME,
# with which it skips its first-start wizard, and a session bus of its own in
# the runtime directory, where it would start one with dbus-launch and leave
# it behind. Its helpers keep their logs in TMPDIR: the runtime directory too.
set -eu
mkdir -p "$HOME/.e/e/config"
cp -r /usr/share/enlightenment/data/config/standard "$HOME/.e/e/config/"
socket=$XDG_RUNTIME_DIR/enlightenment-bus
dbus-daemon --session --nofork --address="unix:path=$socket" &
# It may take a moment to listen; enlightenment would start without a bus.
tries=0
until [ -S "$socket" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 200 ] || { echo "enlightenment.sh: no session bus after 10 s" >&2; exit 1; }
    sleep 0.05
done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$socket" TMPDIR="$XDG_RUNTIME_DIR"
exec enlightenment_start -profile standard
