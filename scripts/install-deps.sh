#!/usr/bin/env bash
# Installs what the build and the tests need from Debian's packages.
# Does nothing when everything is already there; works as root or through sudo.
set -euo pipefail

need_i386=(wine32:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386)
need_native=(g++-mingw-w64-i686 binutils-mingw-w64-i686 cmake make wine xvfb xauth x11-apps imagemagick
             libglm-dev libtomlplusplus-dev googletest zip unzip python3 clang libclang-rt-14-dev librsvg2-bin)

missing=()
for p in "${need_native[@]}" "${need_i386[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A package can be marked installed while its programs are gone: reinstall those.
reinstall=()
for p in g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 wine xvfb cmake clang imagemagick; do
  for f in $(dpkg-query -L "$p" 2>/dev/null | grep '^/usr/bin/'); do
    if [ ! -e "$f" ]; then reinstall+=("$p"); break; fi
  done
done
if [ ${#missing[@]} -eq 0 ] && [ ${#reinstall[@]} -gt 0 ]; then
  missing=("${reinstall[@]}")
  reinstall_flag=--reinstall
fi
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=(); elif command -v sudo >/dev/null; then SUDO=(sudo); else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo available" >&2; exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${SUDO[@]}" dpkg --add-architecture i386
fi
"${SUDO[@]}" apt-get update -qq || { echo "install-deps: apt-get update failed" >&2; exit 1; }
if ! "${SUDO[@]}" apt-get install -y -qq --no-install-recommends ${reinstall_flag:-} "${missing[@]}" >/tmp/install-deps.log 2>&1; then
  tail -30 /tmp/install-deps.log >&2
  echo "install-deps: could not install ${missing[*]} (full log: /tmp/install-deps.log)" >&2
  exit 1
fi
echo "install-deps: done"
