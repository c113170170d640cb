#!/bin/sh
# Checks tovra as users who do not install it by hand take it:
#   1. the Debian package: a Release build, cpack -G DEB, a check of the package's name,
#      dependencies and files, apt-get install ./libtovra-dev_*.deb, and the outside consumer
#      (tests/consumer) built against it through CMake's find_package and through pkg-config;
#      the package is removed again at the end unless it was installed before;
#   2. tovra as a subproject (tests/subproject), through add_subdirectory and through
#      FetchContent from this tree, where it must build none of its tests, examples and
#      benchmarks, and give tovra::tovra to the consumer.
# Every consumer runs on a virtual X server. Needs root or sudo for the package. The package is
# made from the Release tree CI shares (TOVRA_RELEASE_BUILD, build-ci-release/ by default, as
# scripts/ci-consumer.sh builds it); the rest is built in a temporary directory, removed at the
# end. Fails on any error.
set -eu
cd "$(dirname "$0")/.."
source_dir=$PWD

scripts/install-deps.sh demo
jobs=${JOBS:-$(nproc)}
as_root=""
[ "$(id -u)" -eq 0 ] || as_root=sudo

work=$(mktemp -d "${TMPDIR:-/tmp}/tovra-package.XXXXXX")
installed_before=no
if dpkg-query -W -f='${Status}' libtovra-dev 2>/dev/null | grep -q "install ok installed"; then
    installed_before=yes
fi
cleanup() {
    if [ "$installed_before" = no ] &&
        dpkg-query -W -f='${Status}' libtovra-dev 2>/dev/null | grep -q "install ok installed"; then
        $as_root dpkg -r libtovra-dev >/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

echo "== the Debian package"
build=$source_dir/${TOVRA_RELEASE_BUILD:-build-ci-release}
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_TESTS=OFF \
    -DTOVRA_BUILD_EXAMPLES=ON
cmake --build "$build" -j"$jobs"
(cd "$build" && cpack -G DEB -B "$work/package")
package=$(ls "$work"/package/libtovra-dev_*.deb)
echo "$package"
dpkg-deb -f "$package" Package Version Depends
[ "$(dpkg-deb -f "$package" Package)" = libtovra-dev ]
for dependency in libglew-dev libglm-dev libgl-dev libegl-dev; do
    if ! dpkg-deb -f "$package" Depends | tr ',' '\n' | grep -qx " *$dependency"; then
        echo "libtovra-dev does not depend on $dependency" >&2
        exit 1
    fi
done
contents=$(dpkg-deb -c "$package")
for file in include/tovra/tovra.hpp cmake/tovra/tovraConfig.cmake cmake/tovra/tovraTargets.cmake \
    pkgconfig/tovra.pc libtovra; do
    if ! echo "$contents" | grep -q "$file"; then
        echo "not in the package: $file" >&2
        exit 1
    fi
done
# The optional glTF target, where this tree has it: its header in the package, and the
# package depends on what it links.
if [ -f "$source_dir/include/tovra/gltf/Model.hpp" ]; then
    if ! echo "$contents" | grep -q "include/tovra/gltf/Model.hpp"; then
        echo "not in the package: include/tovra/gltf/Model.hpp" >&2
        exit 1
    fi
    if ! dpkg-deb -f "$package" Depends | tr ',' '\n' | grep -qx " *libtinygltf-dev"; then
        echo "libtovra-dev holds tovra::gltf but does not depend on libtinygltf-dev" >&2
        exit 1
    fi
fi
if echo "$contents" | grep -q "bin/tovra-"; then
    echo "the development package holds a program (the demo, an example or a command)" >&2
    exit 1
fi

echo "== installing it"
DEBIAN_FRONTEND=noninteractive $as_root apt-get install -y -q --no-install-recommends "$package"

echo "== consumer against the package: CMake find_package"
cmake -S "$source_dir/tests/consumer" -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release
cmake --build "$work/consumer" -j"$jobs"
echo "== consumer against the package: pkg-config"
# shellcheck disable=SC2046
g++ -O2 -Wall -Wextra -Wpedantic -Werror "$source_dir/tests/consumer/main.cpp" \
    -o "$work/consumer-pkg-config" $(pkg-config --cflags --libs tovra glfw3)

for through in add_subdirectory FetchContent; do
    echo "== tovra as a subproject, through $through"
    cmake -S "$source_dir/tests/subproject" -B "$work/sub-$through" -DCMAKE_BUILD_TYPE=Release \
        -DTOVRA_SOURCE="$source_dir" -DTOVRA_THROUGH="$through"
    cmake --build "$work/sub-$through" -j"$jobs"
done

echo "== running them on a virtual X server"
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" sh -eu -c '
    "$1/consumer/tovra-consumer"
    "$1/consumer-pkg-config"
    "$1/sub-add_subdirectory/tovra-consumer"
    "$1/sub-FetchContent/tovra-consumer"
' ci-package "$work"
echo "== the package and the subproject work"
