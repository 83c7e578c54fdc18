# Sourced by the scripts that run Windows programs: the throwaway Wine prefix
# inside the build folder, made once. Needs $root, the source folder.
# Making a prefix takes half a minute or more; with WINE_PREFIX_IN_BACKGROUND=1
# it is made while the script goes on (the Windows build, which runs no
# Windows program), and the script calls wait_for_wine_prefix before it runs
# one.
export WINEDEBUG=-all
export WINEPREFIX=$root/build/windows/wineprefix
wine_prefix_job=
wait_for_wine_prefix() {
  [ -z "$wine_prefix_job" ] || wait "$wine_prefix_job"
  wine_prefix_job=
}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  (wineboot -i >/dev/null 2>&1 || true; wineserver -w) &
  wine_prefix_job=$!
  [ "${WINE_PREFIX_IN_BACKGROUND:-0}" = 1 ] || wait_for_wine_prefix
fi
