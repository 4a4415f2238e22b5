#!/bin/sh
# Installs the Debian packages the build, the tests and the program need.
# Skips apt when everything is already there.
set -e
PACKAGES="cmake ninja-build ccache g++ clang clang-format clang-tidy libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libsqlite3-dev sqlite3
  libftdi1-dev libzip-dev libcurl4-openssl-dev flex bison
  libgtest-dev libgmock-dev xvfb xauth alsa-utils xdg-utils locales"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends $missing
