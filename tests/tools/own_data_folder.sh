#!/bin/sh
# Runs one test process with a fresh user data folder below the shared test home, removed when
# the process ends.
set -u
data=$(mktemp -d "$HOME/data.XXXXXX") || exit 1
XDG_DATA_HOME=$data "$@"
status=$?
rm -rf "$data"
exit $status
