#!/bin/sh
# Installs the Debian packages the build and the tests need, skipping those
# already present.
set -e
need=""
for p in cmake ninja-build g++ clang libclang-rt-14-dev libncurses-dev libgtest-dev tmux make \
         pkg-config libcairo2-dev fonts-dejavu-core poppler-utils libarchive-dev libsqlite3-dev sqlite3 time; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    need="$need $p"
  fi
done
[ -z "$need" ] && exit 0
echo "Installing:$need"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q $need
