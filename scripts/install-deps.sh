#!/bin/sh
# Installs the Debian packages tovra needs that are missing, and nothing else.
#   scripts/install-deps.sh demo    what building and running the demo needs
#   scripts/install-deps.sh test    that, plus what the whole test suite needs
#   scripts/install-deps.sh slurm   a one-node Slurm cluster, for scripts/ci-slurm.sh
set -eu

demo="g++ make cmake pkg-config libgl-dev libegl-dev libegl-mesa0 libglfw3-dev libglew-dev libglm-dev libstb-dev
      libx11-dev libgl1-mesa-dri xvfb xauth"
test="$demo libgtest-dev libbenchmark-dev apitrace clang clang-14 clang-16 libclang-rt-14-dev llvm valgrind
      clang-format-14 clang-tidy-14 gnuplot-nox ccache libtinygltf-dev"
slurm="slurm-wlm munge"

case "${1:-test}" in
    demo) wanted=$demo ;;
    test) wanted=$test ;;
    slurm) wanted=$slurm ;;
    *) echo "usage: $0 demo|test|slurm" >&2; exit 2 ;;
esac

missing=""
for package in $wanted; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $package"
    fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
    as_root=""
elif command -v sudo >/dev/null 2>&1; then
    as_root="sudo"
else
    echo "These packages are missing and neither root nor sudo is available:$missing" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
# shellcheck disable=SC2086
$as_root apt-get install -y -q --no-install-recommends $missing
