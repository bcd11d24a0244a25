#!/usr/bin/env bash
# Runs a command in a desktop session of its own, which ends with it:
#   in_desktop.sh DESKTOP SECONDS COMMAND...
# DESKTOP is one of those that xsession.sh knows; the command is ended after
# SECONDS. The exit status is the command's.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/common.sh"
source "$here/xsession.sh"
(($# >= 3)) || die "usage: $0 DESKTOP SECONDS COMMAND..."
desktop=$1 seconds=$2
shift 2
xsession_start "$desktop"
# Ended in time by this script rather than killed by CTest at its TIMEOUT
# (tests/display/CMakeLists.txt gives it room), which would leave no chance
# to the trap that ends the session.
timeout --kill-after=5 "$seconds" "$@"
