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
# Each runs with a runtime folder of its own; each but openbox runs as a new
# user's desktop would: on a session bus of its own, with its own empty
# configuration folders. What that bus starts on demand sees the session's
# own display and folders, and no other: xsession_start fails if it would not.

xsession_desktops=(openbox mutter_x11 kwin_x11 xfwm4 mutter_wayland)
xsession_width=1280 xsession_height=1024
xsession_timeout=20  # seconds for each server to come up
xsession_groups=()   # the process groups started, in order
xsession_bus=''      # the session bus's process group, if the desktop has one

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
# These sessions start one at a time, under a lock that no server inherits:
# the folder where every X server takes its number, /tmp whatever TMPDIR
# says, which is there for every user and every checkout, and stays.
xsession_lock_displays() {
    exec {xsession_lock}</tmp
    flock "$xsession_lock"
}
xsession_unlock_displays() { exec {xsession_lock}<&-; }

# Whether a process of the group still runs; zombies wait for their parent.
# shellcheck disable=SC2009  # pgrep cannot leave zombies out
xsession_group_runs() { ps -o stat= --sid "$1" | grep -qv '^Z'; }

# Removes the lock file and socket of each X display whose lock names one of
# the processes PIDS, all ended: mutter's XWayland leaves them when mutter
# ends, and the next server would take them for another's.
xsession_remove_displays_of() {
    local lock pid number
    for lock in /tmp/.X*-lock; do
        [[ -f $lock ]] || continue
        pid=$(tr -d ' \n' <"$lock" 2>/dev/null) || continue
        if [[ " $* " != *" $pid "* ]] || kill -0 "$pid" 2>/dev/null; then
            continue
        fi
        number=${lock#/tmp/.X}
        number=${number%-lock}
        rm -f "$lock" "/tmp/.X11-unix/X$number"
    done
}

xsession_stop() {
    local i group deadline pids=()
    # Every process of the session, before they end.
    for group in "${xsession_groups[@]}"; do
        mapfile -t -O "${#pids[@]}" pids < <(ps -o pid= --sid "$group" | tr -d ' ')
    done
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
    ((${#pids[@]} == 0)) || xsession_remove_displays_of "${pids[@]}"
    xsession_groups=()
    xsession_bus=''
    if [[ -n ${xsession_dir:-} ]]; then
        rm -rf "$xsession_dir"
        xsession_restore_environment
    fi
    xsession_dir=''
}

# What a session exports; the shell gets its own values back when the session
# ends, so that the next session starts from them. The display variables are
# those that the session bus learns only once the desktop has them.
xsession_display_variables=(DISPLAY WAYLAND_DISPLAY XAUTHORITY XDG_SESSION_TYPE XDG_CURRENT_DESKTOP)
xsession_variables=("${xsession_display_variables[@]}"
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
    # Without -noreset it starts afresh whenever its last client leaves, and
    # refuses whoever connects meanwhile: a stray client that comes and goes
    # before the window manager connects (one that still names a display of
    # this number that has ended, say) would make the manager fail to start.
    xsession_launch xvfb Xvfb -displayfd 3 -screen 0 "${xsession_width}x${xsession_height}x24" -dpi 96 \
        -nolisten tcp -noreset 3>"$xsession_dir/display"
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

# A helper that the session bus starts on demand, which writes down what it
# sees and ends: what every helper of the bus, such as an accessibility bus
# launcher, would see.
xsession_probe=org.ccvalidator.test.ActivationEnvironment
xsession_probe_service() {
    cat <<EOF
[D-BUS Service]
Name=$xsession_probe
Exec=/bin/sh -c 'env >"\$0.part" && mv "\$0.part" "\$0"' "$xsession_dir/activation-environment"
EOF
}

# What a desktop session gives a new user: a session bus, and configuration,
# data, cache and runtime folders of its own. The bus inherits no display, so
# that nothing it starts reaches the display that the shell had (a desktop
# on Wayland starts the bus before its displays are there); it learns the
# session's own from xsession_tell_bus.
xsession_user() {
    xsession_need dbus-daemon dbus-daemon
    xsession_need dbus-update-activation-environment dbus-bin
    local dir unset=() name
    for dir in config data cache state runtime; do
        mkdir -m 700 "$xsession_dir/$dir"
    done
    export XDG_CONFIG_HOME="$xsession_dir/config" XDG_DATA_HOME="$xsession_dir/data" \
        XDG_CACHE_HOME="$xsession_dir/cache" XDG_STATE_HOME="$xsession_dir/state" \
        XDG_RUNTIME_DIR="$xsession_dir/runtime"
    mkdir -p "$XDG_DATA_HOME/dbus-1/services"
    xsession_probe_service >"$XDG_DATA_HOME/dbus-1/services/$xsession_probe.service"
    for name in "${xsession_display_variables[@]}"; do
        unset+=(-u "$name")
    done
    xsession_launch dbus env "${unset[@]}" dbus-daemon --session --nofork --address="unix:path=$xsession_dir/bus"
    xsession_bus=${xsession_groups[-1]}
    xsession_await dbus-daemon "$xsession_bus" "$xsession_dir/dbus.log" "listen" test -S "$xsession_dir/bus"
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$xsession_dir/bus"
    xsession_tell_bus
}

# Gives the session bus the display variables that the session has now, for
# what it starts from then on, as a desktop's session manager does.
xsession_tell_bus() {
    dbus-update-activation-environment "${xsession_display_variables[@]}" \
        || xsession_fail "$xsession_dir/dbus.log" "the session bus took no display variables"
}

# Fails the script unless what the session bus starts sees the session's own
# displays and folders: a helper that saw another display, such as the one
# that the shell had, would show itself there to that display's programs.
xsession_check_bus() {
    local seen=$xsession_dir/activation-environment name value environ inherited=() wanted=() found=()
    # Those helpers that the desktop asks for before it has told the bus its
    # displays have what the bus itself started with.
    environ=$(tr '\0' '\n' <"/proc/$xsession_bus/environ")
    for name in "${xsession_display_variables[@]}"; do
        value=$(grep -m 1 "^$name=" <<<"$environ") || continue
        [[ -v $name && $value == "$name=${!name}" ]] || inherited+=("$value")
    done
    ((${#inherited[@]} == 0)) || die "the session bus inherited ${inherited[*]}: what it starts before" \
        "the desktop has told it its own displays would reach another display"

    dbus-send --session --type=method_call --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.StartServiceByName "string:$xsession_probe" uint32:0
    xsession_await dbus-daemon "$xsession_bus" "$xsession_dir/dbus.log" "start a helper" test -f "$seen"
    for name in "${xsession_variables[@]}"; do
        # The bus gives its helpers its own address itself.
        [[ $name == DBUS_SESSION_BUS_ADDRESS ]] && continue
        [[ -v $name ]] && wanted+=("$name=${!name}")
        value=$(grep -m 1 "^$name=" "$seen") && found+=("$value")
    done
    [[ ${found[*]} == "${wanted[*]}" ]] \
        || die "the session bus starts its helpers with: ${found[*]:-none of these}; the session has: ${wanted[*]}"
}

xsession_openbox() {
    xsession_need openbox openbox
    xsession_xvfb
    # A desktop session gives its programs a private runtime directory; Qt
    # warns on every start without one.
    mkdir -m 700 "$xsession_dir/runtime"
    export XDG_RUNTIME_DIR="$xsession_dir/runtime"
    # openbox reads its settings from HOME and writes its log there: give it
    # the session's own, not the user's.
    mkdir -m 700 "$xsession_dir/openbox-home"
    xsession_manage openbox env -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME \
        HOME="$xsession_dir/openbox-home" openbox --sm-disable
}

xsession_mutter_x11() {
    xsession_need mutter mutter
    xsession_xvfb
    export XDG_CURRENT_DESKTOP=GNOME
    xsession_user
    xsession_manage mutter mutter --x11 --replace --sm-disable
}

xsession_kwin_x11() {
    xsession_need kwin_x11 kwin-x11
    # Without it KWin draws no frame at all, unlike any Plasma desktop.
    compgen -G "/usr/lib/*/qt5/plugins/org.kde.kdecoration2/breezedecoration.so" >/dev/null \
        || die "KWin's Breeze frames not found: install the package kwin-style-breeze"
    xsession_xvfb
    export XDG_CURRENT_DESKTOP=KDE
    xsession_user
    # KWin is a Qt program itself: the platform that the tests choose is not its.
    xsession_manage kwin env QT_QPA_PLATFORM=xcb kwin_x11 --replace
}

xsession_xfwm4() {
    xsession_need xfwm4 xfwm4
    xsession_xvfb
    export XDG_CURRENT_DESKTOP=XFCE
    xsession_user
    xsession_manage xfwm4 xfwm4 --replace
}

xsession_mutter_wayland() {
    xsession_need mutter mutter
    xsession_need Xwayland xwayland
    unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    xsession_user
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
    export DISPLAY=${displays[0]} WAYLAND_DISPLAY=${displays[1]}
    [[ -n ${displays[2]} ]] && export XAUTHORITY=${displays[2]}
    xsession_tell_bus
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
    [[ -z $xsession_bus ]] || xsession_check_bus
    step "$desktop: display $DISPLAY (${xsession_width}x${xsession_height}) is up, managed by $(xsession_window_manager)"
}
