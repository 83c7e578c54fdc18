# Sourced by the scripts that run Windows programs: the throwaway Wine prefix
# inside the build folder, made once. Needs $root, the source folder.
export WINEDEBUG=-all
export WINEPREFIX=$root/build/windows/wineprefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w
fi
