#!/bin/sh
# Installs the Debian packages the build, the tests and the workloads need; the
# allocators' run-time libraries are named too (scudo from libclang-rt-14-dev), since
# the preload build's tests and examples load them by path. An argument "clang" adds
# the compiler of the clang build, "browser" the headless Chromium of make test-browser.
set -e
PACKAGES="build-essential cmake ninja-build pkg-config libgtest-dev \
  qt6-base-dev qt6-charts-dev qt6-svg-dev libgl-dev xvfb xauth \
  libjemalloc-dev libgoogle-perftools-dev libmimalloc-dev libtbb-dev binutils \
  libjemalloc2 libtcmalloc-minimal4 libgoogle-perftools4 libmimalloc2.0 libclang-rt-14-dev nlohmann-json3-dev python3"
for extra in "$@"; do
  case "$extra" in
    clang) PACKAGES="$PACKAGES clang" ;;
    browser) PACKAGES="$PACKAGES chromium" ;;
    *) echo "setup.sh: unknown extra '$extra'" >&2; exit 2 ;;
  esac
done
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing
