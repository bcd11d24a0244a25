# shellcheck shell=bash
# A private desktop for the tests that drive the real program. Sourced (by
# test.sh and the benchmarks, after scripts/common.sh). xsession_start
# [DESKTOP] starts one and exports DISPLAY and what else a desktop gives its
# programs; xsession_stop ends it, and so does the exit of the sourcing shell,
# after any EXIT trap that the shell had set before.
#
# DESKTOP is one of:
#   openbox         openbox on Xvfb (the default)
#   mutter_x11      GNOME's mutter as the X11 window and compositing manager, on Xvfb
#   kwin_x11        Plasma's KWin on X11, with its Breeze frames, on Xvfb
#   xfwm4           Xfce's window manager, on Xvfb
#   mutter_wayland  GNOME's mutter as a headless Wayland compositor on one
#                   virtual monitor, with its XWayland as the X display
# Each but openbox runs as a new user's desktop would: on a session bus of its
# own, with its own empty configuration and runtime folders.

xsession_desktops=(openbox mutter_x11 kwin_x11 xfwm4 mutter_wayland)
xsession_width=1280 xsession_height=1024
xsession_timeout=20  # seconds for each server to come up
xsession_groups=()   # the process groups started, in order

# Runs NAME COMMAND... in the background as the leader of a session and
# process group of its own, so that the helpers it starts end with it (those
# that a session bus starts on demand outlive the bus). Under job control the
# job would lead a group already, and setsid would fork away from it.
xsession_launch() {
    local name=$1
    shift
    setsid "$@" >"$xsession_dir/$name.log" 2>&1 {xsession_lock}<&- &
    xsession_groups+=("$!")
}

# X servers of different kinds pick their display numbers each in their own
# way, and two that start at the same moment can pick the same one (Xvfb
# takes a lock file that XWayland has made and not yet written for stale).
# These sessions start one at a time, under a lock that no server inherits.
xsession_lock_file=${TMPDIR:-/tmp}/ccvalidator-displays.lock
xsession_lock_displays() {
    { : >>"$xsession_lock_file"; } 2>/dev/null || true  # another user's may be read-only
    exec {xsession_lock}<"$xsession_lock_file"
    flock "$xsession_lock"
}
xsession_unlock_displays() { exec {xsession_lock}<&-; }

# Whether a process of the group still runs; zombies wait for their parent.
# shellcheck disable=SC2009  # pgrep cannot leave zombies out
xsession_group_runs() { ps -o stat= --sid "$1" | grep -qv '^Z'; }

xsession_stop() {
    local i group deadline
    for ((i = ${#xsession_groups[@]} - 1; i >= 0; i--)); do
        group=${xsession_groups[i]}
        kill -TERM -- "-$group" 2>/dev/null || true
        deadline=$((SECONDS + 5))
        while xsession_group_runs "$group" && ((SECONDS < deadline)); do
            sleep 0.05
        done
        if xsession_group_runs "$group"; then
            kill -KILL -- "-$group" 2>/dev/null || true
        fi
        wait "$group" 2>/dev/null || true
    done
    xsession_groups=()
    if [[ -n ${xsession_dir:-} ]]; then
        rm -rf "$xsession_dir"
        xsession_restore_environment
    fi
    xsession_dir=''
}

# What a session exports; the shell gets its own values back when the session
# ends, so that the next session starts from them.
xsession_variables=(DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP
    DBUS_SESSION_BUS_ADDRESS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR)
xsession_save_environment() {
    local name
    xsession_saved=()
    for name in "${xsession_variables[@]}"; do
        if [[ -v $name ]]; then
            xsession_saved+=("$name=${!name}")
        fi
    done
}
xsession_restore_environment() {
    local entry
    unset "${xsession_variables[@]}"
    for entry in "${xsession_saved[@]}"; do
        export "${entry?}"
    done
}

# Prints a server's log and fails the script.
xsession_fail() {
    local log=$1 message=$2
    [[ -s $log ]] && sed 's/^/    /' "$log" >&2
    die "$message"
}

xsession_need() {
    local program=$1 package=$2
    command -v "$program" >/dev/null || die "$program not found: install the package $package"
}

xsession_has_lines() { [[ -f $1 && $(wc -l <"$1") -ge $2 ]]; }

# The name of the window manager on DISPLAY, once it has taken over: the EWMH
# check window on the root names itself (a window manager that has gone
# leaves the root's property behind, naming a window that is no more), and
# the root lists what the manager supports.
xsession_window_manager() {
    local check name
    check=$(xprop -root -notype -f _NET_SUPPORTING_WM_CHECK 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null) || return 1
    check=${check##* }
    [[ $check == 0x* ]] || return 1
    [[ $(xprop -id "$check" -notype -f _NET_SUPPORTING_WM_CHECK 32x ' $0' _NET_SUPPORTING_WM_CHECK 2>/dev/null) \
        == *" $check" ]] || return 1
    xprop -root -notype _NET_SUPPORTED 2>/dev/null | grep -q '_NET_WM_STATE' || return 1
    name=$(xprop -id "$check" -notype _NET_WM_NAME 2>/dev/null) || return 1
    name=${name#*= \"}
    printf '%s\n' "${name%\"}"
}
xsession_has_window_manager() { xsession_window_manager >/dev/null; }

# xsession_await NAME PID LOG WHAT TEST...: polls TEST until it succeeds, and
# fails the script, with the server's log, if the server exits first or
# the timeout runs out.
xsession_await() {
    local name=$1 pid=$2 log=$3 what=$4
    shift 4
    local deadline=$((SECONDS + xsession_timeout))
    until "$@"; do
        kill -0 "$pid" 2>/dev/null || xsession_fail "$log" "$name exited before it could $what; its log is above"
        ((SECONDS < deadline)) || xsession_fail "$log" "$name did not $what within ${xsession_timeout} s"
        sleep 0.1
    done
}

# Starts NAME COMMAND... as the window manager and waits until it manages DISPLAY.
xsession_manage() {
    local name=$1
    xsession_launch "$@"
    xsession_await "$name" "${xsession_groups[-1]}" "$xsession_dir/$name.log" "manage $DISPLAY" \
        xsession_has_window_manager
}

xsession_xvfb() {
    xsession_need Xvfb xvfb
    # Xvfb writes the display number to the descriptor once it accepts clients.
    xsession_launch xvfb Xvfb -displayfd 3 -screen 0 "${xsession_width}x${xsession_height}x24" -dpi 96 \
        -nolisten tcp 3>"$xsession_dir/display"
    # The number is complete once its line is.
    xsession_await Xvfb "${xsession_groups[-1]}" "$xsession_dir/xvfb.log" "take a display" \
        xsession_has_lines "$xsession_dir/display" 1
    local number
    number=$(head -n 1 "$xsession_dir/display")
    [[ $number =~ ^[0-9]+$ ]] || die "Xvfb wrote no display number but: $number"
    export DISPLAY=":$number"
    export XDG_SESSION_TYPE=x11
    unset WAYLAND_DISPLAY
}

# What a desktop session gives a new user: a session bus, and configuration,
# data, cache and runtime folders of its own.
xsession_user() {
    xsession_need dbus-daemon dbus-daemon
    local dir
    for dir in config data cache state runtime; do
        mkdir -m 700 "$xsession_dir/$dir"
    done
    export XDG_CONFIG_HOME="$xsession_dir/config" XDG_DATA_HOME="$xsession_dir/data" \
        XDG_CACHE_HOME="$xsession_dir/cache" XDG_STATE_HOME="$xsession_dir/state" \
        XDG_RUNTIME_DIR="$xsession_dir/runtime"
    xsession_launch dbus dbus-daemon --session --nofork --address="unix:path=$xsession_dir/bus"
    xsession_await dbus-daemon "${xsession_groups[-1]}" "$xsession_dir/dbus.log" "listen" \
        test -S "$xsession_dir/bus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$xsession_dir/bus"
}

xsession_openbox() {
    xsession_need openbox openbox
    xsession_xvfb
    # A desktop session gives its programs a private runtime directory; Qt
    # warns on every start without one.
    if [[ -z ${XDG_RUNTIME_DIR:-} ]]; then
        mkdir -m 700 "$xsession_dir/runtime"
        export XDG_RUNTIME_DIR="$xsession_dir/runtime"
    fi
    xsession_manage openbox openbox --sm-disable
}

xsession_mutter_x11() {
    xsession_need mutter mutter
    xsession_xvfb
    xsession_user
    export XDG_CURRENT_DESKTOP=GNOME
    xsession_manage mutter mutter --x11 --replace --sm-disable
}

xsession_kwin_x11() {
    xsession_need kwin_x11 kwin-x11
    # Without it KWin draws no frame at all, unlike any Plasma desktop.
    compgen -G "/usr/lib/*/qt5/plugins/org.kde.kdecoration2/breezedecoration.so" >/dev/null \
        || die "KWin's Breeze frames not found: install the package kwin-style-breeze"
    xsession_xvfb
    xsession_user
    export XDG_CURRENT_DESKTOP=KDE
    # KWin is a Qt program itself: the platform that the tests choose is not its.
    xsession_manage kwin env QT_QPA_PLATFORM=xcb kwin_x11 --replace
}

xsession_xfwm4() {
    xsession_need xfwm4 xfwm4
    xsession_xvfb
    xsession_user
    export XDG_CURRENT_DESKTOP=XFCE
    xsession_manage xfwm4 xfwm4 --replace
}

xsession_mutter_wayland() {
    xsession_need mutter mutter
    xsession_need Xwayland xwayland
    xsession_user
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    # mutter starts its XWayland before the program that it runs, and gives
    # that program the session's displays: it reports them, then holds the
    # session open until xsession_stop ends it.
    # shellcheck disable=SC2016  # the variables are those that mutter sets
    xsession_launch mutter mutter --wayland --headless --sm-disable \
        --virtual-monitor "${xsession_width}x${xsession_height}" \
        -- /bin/sh -c 'printf "%s\n" "$DISPLAY" "$WAYLAND_DISPLAY" "${XAUTHORITY:-}" >"$0"; exec sleep infinity' \
        "$xsession_dir/displays"
    xsession_await mutter "${xsession_groups[-1]}" "$xsession_dir/mutter.log" "start its displays" \
        xsession_has_lines "$xsession_dir/displays" 3
    local displays
    mapfile -t displays <"$xsession_dir/displays"
    [[ ${displays[0]} == :* && -n ${displays[1]} ]] \
        || xsession_fail "$xsession_dir/mutter.log" "mutter gave no X and Wayland display but: ${displays[*]}"
    export DISPLAY=${displays[0]} WAYLAND_DISPLAY=${displays[1]} XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    [[ -n ${displays[2]} ]] && export XAUTHORITY=${displays[2]}
    xsession_await mutter "${xsession_groups[-1]}" "$xsession_dir/mutter.log" "manage $DISPLAY" \
        xsession_has_window_manager
}

# Adds ACTION to the shell's trap for SIGNAL, before what the trap did.
xsession_trap_first() {
    local action=$1 signal=$2 previous
    previous=$(trap -p "$signal")
    if [[ -n $previous ]]; then
        eval "set -- $previous"  # trap -- 'its action' SIGNAL
        action="$action; $3"
    fi
    # shellcheck disable=SC2064  # the action is complete now
    trap "$action" "$signal"
}

xsession_start() {
    local desktop=${1:-openbox}
    [[ " ${xsession_desktops[*]} " == *" $desktop "* ]] \
        || die "no desktop named '$desktop'; there are: ${xsession_desktops[*]}"
    [[ -z ${xsession_dir:-} ]] || die "a desktop is running already; xsession_stop it first"
    [[ $- != *m* ]] || die "xsession.sh needs a shell without job control: source it in a script"
    xsession_need xprop x11-utils
    xsession_need setsid util-linux
    xsession_need ps procps
    xsession_need flock util-linux

    if [[ -z ${xsession_trapped:-} ]]; then
        xsession_trap_first xsession_stop EXIT
        # Ended by a signal, the shell still runs its EXIT trap, unless the
        # caller has its own way with the signal.
        [[ -n $(trap -p INT) ]] || trap 'exit 130' INT
        [[ -n $(trap -p TERM) ]] || trap 'exit 143' TERM
        xsession_trapped=1
    fi
    xsession_save_environment
    xsession_dir=$(mktemp -d)
    xsession_lock_displays
    "xsession_$desktop"
    xsession_unlock_displays
    step "$desktop: display $DISPLAY (${xsession_width}x${xsession_height}) is up, managed by $(xsession_window_manager)"
}
