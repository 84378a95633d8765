# Sourced by the scripts of the clone: named steps with their seconds, for the
# logs of CI.
#   step NAME COMMAND...         runs the command; fails when it fails
#   step_behind NAME COMMAND...  starts the command at a lower priority, behind
#                                the steps that follow (one at a time)
#   step_wait NAME               waits for it; fails when it failed
#   steps_table                  prints every step's seconds
steps_names=()
steps_seconds=()
steps_behind_pid=
steps_behind_started=0

steps_done() {
  steps_names+=("$1")
  steps_seconds+=("$2")
  echo "== $1: $2 s"
}

step() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@" || { echo "== $name: failed after $((SECONDS - started)) s" >&2; return 1; }
  steps_done "$name" $((SECONDS - started))
}

step_behind() {
  local name=$1
  shift
  echo "== $name (behind the next steps)"
  steps_behind_started=$SECONDS
  # In a process group of its own, so that it can be ended with all its children.
  set -m
  ( renice -n 10 "$BASHPID" >/dev/null 2>&1 || true; "$@" ) &
  steps_behind_pid=$!
  set +m
}

step_wait() {
  local name=$1 status=0
  wait "$steps_behind_pid" || status=$?
  steps_behind_pid=
  if [ "$status" != 0 ]; then
    echo "== $name: failed after $((SECONDS - steps_behind_started)) s" >&2
    return "$status"
  fi
  steps_done "$name" $((SECONDS - steps_behind_started))
}

steps_table() {
  local i
  echo "== seconds of each step (steps made behind others overlap them)"
  for i in "${!steps_names[@]}"; do
    printf '%6d  %s\n' "${steps_seconds[$i]}" "${steps_names[$i]}"
  done
  printf '%6d  %s\n' "$SECONDS" "in all"
}

# A step still running behind others ends with the script.
trap '[ -z "$steps_behind_pid" ] || kill -- "-$steps_behind_pid" 2>/dev/null || true' EXIT
