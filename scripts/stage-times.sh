# Sourced by the test and CI scripts: `stage NAME COMMAND...` runs the
# command and notes how long it took, and the script that sourced this first
# prints the notes when it ends, failed or not, so that the end of a run says
# where its time went. The notes go to $STAGE_TIMES_FILE, which that script
# hands on to the scripts it runs, so that one table covers them all.
if [ -z "${STAGE_TIMES_FILE:-}" ]; then
  STAGE_TIMES_FILE=$(mktemp /tmp/eitool-stage-times.XXXXXX)
  export STAGE_TIMES_FILE
  trap print_stage_times EXIT
fi

stage() {
  local name=$1
  shift
  local start
  start=$(date +%s)
  local status=0
  "$@" || status=$?
  printf '%-28s %5d s%s\n' "$name" $(( $(date +%s) - start )) \
    "$([ "$status" = 0 ] || echo ", failed (exit $status)")" >>"$STAGE_TIMES_FILE"
  return "$status"
}

print_stage_times() {
  [ -f "$STAGE_TIMES_FILE" ] || return 0
  echo
  echo "Time per stage:"
  cat "$STAGE_TIMES_FILE"
  rm -f "$STAGE_TIMES_FILE"
}
