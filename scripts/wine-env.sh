# Sourced: the project's own 32-bit Wine prefix under the build folder, made on
# first use, with Wine's debug output and its crash dialog kept out of the way.
: "${BUILD:=build}"
mkdir -p "$BUILD"
export WINEARCH=win32
export WINEPREFIX="$(cd "$BUILD" && pwd)/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# Makes the prefix $1 (default WINEPREFIX) ready; returns non-zero when it cannot.
wine_prefix_ready() {
  local prefix=${1:-$WINEPREFIX}
  if [ ! -f "$prefix/system.reg" ]; then
    echo "wine: creating prefix $prefix"
    WINEPREFIX=$prefix wineboot -i >/dev/null 2>&1 || { echo "wine: could not create the prefix $prefix" >&2; return 1; }
    WINEPREFIX=$prefix wineserver -w
  fi
  if [ ! -f "$prefix/.wraparc-settings" ]; then
    # No crash dialog to hang a test; unmanaged X windows, because without a
    # window manager every message box otherwise waits about 2 s for one.
    WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 &&
      WINEPREFIX=$prefix wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 &&
      WINEPREFIX=$prefix wineserver -w && touch "$prefix/.wraparc-settings"
  fi
}
wine_prefix_ready || exit 1

# Runs' folders left in the prefixes' temporary folders by an earlier suite
# or benchmark (kept until then, for a look after a failure).
wine_temp_cleared() {
  rm -rf "$WINEPREFIX"*/drive_c/users/*/Temp/wraparc-* 2>/dev/null || true
}
