#!/bin/sh
# Checks tovra as an installed package: builds the Release tree CI shares
# (TOVRA_RELEASE_BUILD, build-ci-release/ by default; scripts/ci-package.sh and
# scripts/ci-bench.sh use it too), installs it into a temporary prefix, builds tests/consumer
# against that prefix twice (CMake's find_package, then pkg-config with a bare g++), runs both
# on a virtual X server, and runs the installed demo and examples from <prefix>/share/tovra for
# a few frames. Fails on any error. The prefix and the consumers are built in a temporary
# directory, removed at the end.
set -eu
cd "$(dirname "$0")/.."
source_dir=$PWD

scripts/install-deps.sh demo

work=$(mktemp -d "${TMPDIR:-/tmp}/tovra-consumer.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
build=$source_dir/${TOVRA_RELEASE_BUILD:-build-ci-release}
prefix=$work/prefix

echo "== tovra: Release build in $build, installed into $prefix"
cmake -S "$source_dir" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTOVRA_BUILD_TESTS=OFF \
    -DTOVRA_BUILD_EXAMPLES=ON
cmake --build "$build" -j"$(nproc)"
cmake --install "$build" --prefix "$prefix"

for file in lib/cmake/tovra/tovraConfig.cmake lib/cmake/tovra/tovraConfigVersion.cmake \
    lib/cmake/tovra/tovraTargets.cmake lib/pkgconfig/tovra.pc include/tovra/tovra.hpp \
    bin/tovra-demo bin/tovra-example-cube bin/tovra-example-readme bin/tovra-offscreen \
    bin/tovra-imgdiff bin/tovra-render \
    share/tovra/assets/textures/Brass_Warden_Armored.png \
    share/tovra/examples/assets/shaders/cube.vert; do
    if [ ! -e "$prefix/$file" ]; then
        echo "not installed: $file" >&2
        exit 1
    fi
done

echo "== consumer: CMake find_package"
cmake -S "$source_dir/tests/consumer" -B "$work/consumer" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix"
cmake --build "$work/consumer"

echo "== consumer: the README's CMake lines alone, developer warnings as errors"
mkdir "$work/snippet"
awk '/^With CMake, a consumer finds the package/ { found = 1 }
    found && /^```cmake$/ { inside = 1; next }
    inside && /^```$/ { exit }
    inside { print }' "$source_dir/README.md" >"$work/snippet/CMakeLists.txt"
grep -q "find_package(tovra" "$work/snippet/CMakeLists.txt"
cp "$source_dir/tests/consumer/main.cpp" "$work/snippet/main.cpp"
cmake -S "$work/snippet" -B "$work/snippet-build" -Werror=dev -DCMAKE_PREFIX_PATH="$prefix" \
    >"$work/snippet.log" 2>&1 || { cat "$work/snippet.log" >&2; exit 1; }
if grep -q -i "warning" "$work/snippet.log"; then
    cat "$work/snippet.log" >&2
    echo "the README's CMake lines configure with warnings" >&2
    exit 1
fi
cmake --build "$work/snippet-build" -j"$(nproc)"

# The optional glTF target, where this tree has it (it is built where Debian's
# libtinygltf-dev is found): installed with its header, and usable by a consumer.
if [ -f "$source_dir/include/tovra/gltf/Model.hpp" ]; then
    echo "== consumer: tovra::gltf"
    [ -f "$prefix/include/tovra/gltf/Model.hpp" ] || { echo "not installed: tovra/gltf/Model.hpp" >&2; exit 1; }
    mkdir "$work/gltf"
    cat >"$work/gltf/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(tovra-gltf-consumer LANGUAGES CXX)
find_package(tovra CONFIG REQUIRED)
if(NOT TARGET tovra::gltf)
    message(FATAL_ERROR "the installed tovra package has no tovra::gltf")
endif()
add_executable(gltf-consumer main.cpp)
target_link_libraries(gltf-consumer PRIVATE tovra::gltf)
CMAKE
    cat >"$work/gltf/main.cpp" <<'CPP'
#include <tovra/gltf/Model.hpp>
#include <type_traits>
int main() { return std::is_class_v<tovra::gltf::Model> ? 0 : 1; }
CPP
    cmake -S "$work/gltf" -B "$work/gltf-build" -Werror=dev -DCMAKE_PREFIX_PATH="$prefix"
    cmake --build "$work/gltf-build"
    "$work/gltf-build/gltf-consumer"
fi

echo "== consumer: pkg-config"
flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" pkg-config --cflags --libs tovra glfw3)
# shellcheck disable=SC2086
g++ -O2 -Wall -Wextra -Wpedantic -Werror "$source_dir/tests/consumer/main.cpp" \
    -o "$work/consumer-pkg-config" $flags

echo "== running them on a virtual X server"
hook=$build/libtovra-frame-hook.so
# shellcheck disable=SC2016
xvfb-run -a -s "-screen 0 1280x1024x24" sh -eu -c '
    "$1/consumer/tovra-consumer"
    "$1/consumer-pkg-config"
    cd "$2/share/tovra"
    LD_PRELOAD="$3" TOVRA_CLOSE_AFTER=5 "$2/bin/tovra-demo" >/dev/null
    LD_PRELOAD="$3" TOVRA_CLOSE_AFTER=5 "$2/bin/tovra-example-cube"
    LD_PRELOAD="$3" TOVRA_CLOSE_AFTER=5 "$2/bin/tovra-example-readme"
' ci-consumer "$work" "$prefix" "$hook"
echo "== the installed commands, run from a folder outside the prefix, with no display"
mkdir "$work/outside"
touch "$work/started"
(
    cd "$work/outside"
    env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tovra-offscreen"
    env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/tovra-render" --orbit 2 --size 64x36 \
        --assets "$prefix/share/tovra/assets" --out render
    "$prefix/bin/tovra-imgdiff" offscreen.png offscreen.png
)
for file in offscreen.png render/pose-0000.png render/pose-0001.png; do
    if [ ! -f "$work/outside/$file" ]; then
        echo "the installed commands did not write $file where they were started" >&2
        exit 1
    fi
done
written=$(find "$prefix" -newer "$work/started" -type f)
if [ -n "$written" ]; then
    echo "the installed commands wrote under the prefix:" >&2
    echo "$written" >&2
    exit 1
fi
echo "== the installed package works both ways"
