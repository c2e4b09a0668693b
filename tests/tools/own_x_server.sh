#!/bin/sh
# Runs one test process on an X server of its own when the tests have one (DISPLAY set by
# scripts/test). Tests running in parallel on one server cover each other's windows, take each
# other's pointer and read each other's pixels back; a server each leaves every test alone with
# its screen.
set -u
if [ -z "${DISPLAY:-}" ]; then
  exec "$@"
status=$?
exit $status
fi
KV_SERVICE_DIR=$(mktemp -d "${TMPDIR:-/tmp}/kv-test-x.XXXXXX") || exit 1
export KV_SERVICE_DIR
stop_server() {
  "$KV_SOURCE_DIR/scripts/services/xvfb" stop
  rm -rf "$KV_SERVICE_DIR"
}
trap stop_server EXIT
trap 'exit 143' TERM INT
eval "$("$KV_SOURCE_DIR/scripts/services/xvfb" start)"
if [ "$DISPLAY" = ":" ]; then
  echo "own_x_server.sh: Xvfb did not start" >&2
  exit 1
fi
"$@"
status=$?
exit $status
