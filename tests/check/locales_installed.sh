#!/usr/bin/env bash
# Fails, naming what to do, unless each named locale (UTF-8) is installed.
# Usage: locales_installed.sh LANGUAGE_TERRITORY...   e.g. fr_FR de_CH
set -euo pipefail

installed=$(locale -a)
missing=()
for name in "$@"; do
    grep -qx "$name.utf8" <<<"$installed" || missing+=("$name.UTF-8")
done
if ((${#missing[@]} > 0)); then
    echo "locales not installed: ${missing[*]}; ./test.sh generates them, or as root: localedef -i fr_FR -f UTF-8 fr_FR.UTF-8" >&2
    exit 1
fi
