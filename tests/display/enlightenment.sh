#!/bin/sh
# Starts enlightenment for a private display: its standard profile in HOME,
# with which it skips its first-start wizard, and a session bus of its own,
# where it would start one with dbus-launch and leave it behind.
set -eu
mkdir -p "$HOME/.e/e/config"
cp -r /usr/share/enlightenment/data/config/standard "$HOME/.e/e/config/"
exec dbus-run-session -- enlightenment_start -profile standard
