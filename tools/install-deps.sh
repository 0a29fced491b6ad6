#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
# One line says what is installed; the package manager's own output goes to a log, shown only
# when the install fails.
set -euo pipefail

packages=(
  cmake ninja-build
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  clang lld
  googletest
  wine wine32:i386 wine64 fonts-wine
  xvfb x11-utils imagemagick
  liblnk-utils
  python3-minimal python3-pefile python3-pycdlib
  python3-fusepy libfuse2
  xorriso
  faketime osslsigncode openssl softhsm2 libengine-pkcs11-openssl p7zip-full git
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

log_dir="$(cd "$(dirname "$0")/.." && pwd)/build"
mkdir -p "$log_dir"
log="$log_dir/install-deps.log"
echo "Installing ${missing[*]} (the package manager's output goes to $log)"

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
# Called as an if's condition it runs without errexit, so each step is chained.
install() {
  { dpkg --print-foreign-architectures | grep -qx i386 || $sudo dpkg --add-architecture i386; } &&
    $sudo apt-get update &&
    $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}
if ! install >"$log" 2>&1 </dev/null; then
  cat "$log" >&2
  echo "install-deps: installing ${missing[*]} failed; the output above is kept in $log" >&2
  exit 1
fi
