# Sourced: the project's own 32-bit Wine prefix under the build folder, made on
# first use, with Wine's debug output and its crash dialog kept out of the way.
: "${BUILD:=build}"
mkdir -p "$BUILD"
export WINEARCH=win32
export WINEPREFIX="$(cd "$BUILD" && pwd)/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine: creating prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || { echo "wine: could not create the prefix $WINEPREFIX" >&2; exit 1; }
  wineserver -w
fi
if [ ! -f "$WINEPREFIX/.wraparc-settings" ]; then
  # No crash dialog to hang a test; unmanaged X windows, because without a
  # window manager every message box otherwise waits about 2 s for one.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 &&
    wineserver -w && touch "$WINEPREFIX/.wraparc-settings"
fi
