#!/usr/bin/env bash
# Runs a command in a desktop session of its own, which ends with it:
#   in_desktop.sh DESKTOP COMMAND...
# DESKTOP is one of those that xsession.sh knows. The exit status is the command's.
# shellcheck source-path=SCRIPTDIR
set -euo pipefail
here=$(dirname "$0")
source "$here/../../scripts/common.sh"
source "$here/xsession.sh"
(($# >= 2)) || die "usage: $0 DESKTOP COMMAND..."
xsession_start "$1"
shift
# Ended in time by this script rather than killed by CTest at its TIMEOUT,
# which would leave no chance to the trap that ends the session.
timeout --kill-after=5 150 "$@"
