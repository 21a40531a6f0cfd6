# Sourced by wine-slot.sh: runs a test program on the Vulkan-based d3d9.dll
# (WRAPARC_D3D9_DLL) as players do, chosen by WRAPARC_D3D9:
#   vulkan_beside    the DLL beside the executable (the usual Windows install):
#                    the program runs from a folder holding both, and the
#                    simulated game's runs get the DLL beside simhost.exe
#   vulkan_system32  the DLL in the prefix's system32 (Linux): a prefix of its
#                    own, linked from this one but for that file
# A machine without the DLL or the 32-bit Vulkan driver skips the test (77).
skipped=77

d3d9_vulkan_prepare() {
  local dll=${WRAPARC_D3D9_DLL:-}
  if [ -z "$dll" ] || [ ! -f "$dll" ]; then
    echo "skipped: no Vulkan-based d3d9.dll (${dll:-none at ../shared/d3d9-vulkan; configure with -DWRAPARC_D3D9_VULKAN=<file>}); the test runs on Wine's d3d9 only"
    return $skipped
  fi
  if ! compgen -G "/usr/lib/i386-linux-gnu/libvulkan.so.1" >/dev/null ||
    ! compgen -G "/usr/share/vulkan/icd.d/lvp_icd.*i686*.json" >/dev/null; then
    echo "skipped: no 32-bit Vulkan loader and lavapipe (mesa-vulkan-drivers:i386 libvulkan1:i386)"
    return $skipped
  fi
  # The Vulkan loader wants a runtime folder; the DLL keeps quiet and writes no cache.
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
    export XDG_RUNTIME_DIR=/tmp/wraparc-runtime-$(id -u)
    mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  fi
  export DXVK_LOG_LEVEL=none DXVK_STATE_CACHE=0
  local program=$1
  shift
  case $WRAPARC_D3D9 in
    vulkan_beside)
      local folder
      folder=$(dirname "$program")/d3d9-beside/$(basename "$program" .exe)
      mkdir -p "$folder"
      ln -f "$program" "$folder/" 2>/dev/null || cp -f "$program" "$folder/"
      cp -f "$dll" "$folder/d3d9.dll"
      program=$folder/$(basename "$program")
      export WRAPARC_D3D9_BESIDE="Z:${dll//\//\\}"
      export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}d3d9=n,b"
      ;;
    vulkan_system32)
      local prefix=$WINEPREFIX-system32 system32
      if [ ! -f "$prefix/system.reg" ]; then
        rm -rf "$prefix"
        cp -al "$WINEPREFIX" "$prefix"
      fi
      system32=$prefix/drive_c/windows/system32
      # Linked from the prefix: the file is replaced, never written through.
      if ! cmp -s "$dll" "$system32/d3d9.dll"; then
        rm -f "$system32/d3d9.dll"
        cp "$dll" "$system32/d3d9.dll"
      fi
      export WINEPREFIX=$prefix
      export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:+$WINEDLLOVERRIDES;}d3d9=n,b"
      ;;
    *)
      echo "wine-slot: WRAPARC_D3D9=$WRAPARC_D3D9 is neither vulkan_beside nor vulkan_system32" >&2
      return 2
      ;;
  esac
  d3d9_program=("$program" "$@")
}
