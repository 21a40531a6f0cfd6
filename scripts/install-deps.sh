#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages.
# Does nothing when everything is already there; works as root or through sudo.
# apt's output goes to the build folder (BUILD, default build).
set -euo pipefail
cd "$(dirname "$0")/.."
: "${BUILD:=build}"

# Each package with what shows that it is really there: the programs that the
# scripts, CMake and the tests run (looked up on PATH), or an absolute path
# (a glob) for a library or headers. Being marked installed is not enough:
# files of installed packages have gone missing on these machines.
needs=(
  "make: make"
  "cmake: cmake"
  "g++: g++ c++"  # the native configuration check and the native checker
  "clang: clang++"
  "libclang-rt-14-dev: /usr/lib/llvm-14/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a"
  "gcc-mingw-w64-i686-posix: i686-w64-mingw32-gcc-posix"
  "g++-mingw-w64-i686-posix: i686-w64-mingw32-g++-posix"
  "binutils-mingw-w64-i686: i686-w64-mingw32-objdump i686-w64-mingw32-windres i686-w64-mingw32-ar"
  "mingw-w64-i686-dev: /usr/i686-w64-mingw32/include/windows.h"
  "libglm-dev: /usr/include/glm/glm.hpp"
  "libtomlplusplus-dev: /usr/include/toml++/toml.h"
  "googletest: /usr/src/googletest/CMakeLists.txt"
  "wine: wine wineboot wineserver"
  "wine32:i386: /usr/lib/wine/wine"
  "libwine:i386: /usr/lib/i386-linux-gnu/wine/i386-windows/d3d9.dll"
  # Without these Wine's d3d9 finds no OpenGL and Direct3DCreate9 returns null.
  "libgl1:i386: /usr/lib/i386-linux-gnu/libGL.so.1"
  "libglx-mesa0:i386: /usr/lib/i386-linux-gnu/libGLX_mesa.so.0"
  "libgl1-mesa-dri:i386: /usr/lib/i386-linux-gnu/dri/swrast_dri.so"
  # The Vulkan-based d3d9 the Direct3D tests also run on needs the 32-bit loader and lavapipe.
  "libvulkan1:i386: /usr/lib/i386-linux-gnu/libvulkan.so.1"
  "mesa-vulkan-drivers:i386: /usr/share/vulkan/icd.d/lvp_icd.i686.json"
  "xvfb: Xvfb"
  "xauth: xauth"
  "x11-apps: xwd"
  "imagemagick: import /usr/bin/convert"  # convert: the picture script's fallback, by full path
  "librsvg2-bin: rsvg-convert"
  "python3: python3"
  "zip: zip"
  "unzip: unzip"
  # The rig planner: the core compiled to WebAssembly, its page tested in a
  # headless browser driven from node (puppeteer-core: install-node-packages.sh).
  "emscripten: emcc em++ emcmake"
  "node-acorn: /usr/share/nodejs/acorn/package.json"  # emscripten's JavaScript optimiser
  "nodejs: node"
  "npm: npm"
  "chromium: /usr/lib/chromium/chromium"
)

there() {
  case $1 in
    /*) compgen -G "$1" >/dev/null ;;
    *) command -v "$1" >/dev/null ;;
  esac
}

install=()
lacking=()
for entry in "${needs[@]}"; do
  package=${entry%%: *}
  read -ra items <<<"${entry#*: }"
  for item in "${items[@]}"; do
    if ! there "$item"; then
      install+=("$package")
      lacking+=("$item")
      break
    fi
  done
done
if [ ${#install[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif command -v sudo >/dev/null; then SUDO=(sudo); else
  echo "install-deps: missing ${lacking[*]} (packages ${install[*]}) and neither root nor sudo available" >&2
  exit 1
fi
mkdir -p "$BUILD"
log=$(cd "$BUILD" && pwd)/install-deps.log
echo "install-deps: installing ${install[*]} (log: $log)"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
# --reinstall also brings back the files of a package marked installed; the
# front end is set through env because sudo drops the caller's environment.
if ! { "${SUDO[@]}" apt-get update -qq &&
       "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive \
         apt-get install -y -qq --no-install-recommends --reinstall "${install[@]}"; } >"$log" 2>&1; then
  tail -30 "$log" >&2
  echo "install-deps: could not install ${install[*]} (full log: $log)" >&2
  exit 1
fi
for entry in "${needs[@]}"; do
  read -ra items <<<"${entry#*: }"
  for item in "${items[@]}"; do
    there "$item" || { echo "install-deps: $item is still missing after installing ${entry%%: *}" >&2; exit 1; }
  done
done
echo "install-deps: done"
