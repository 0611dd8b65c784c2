#!/bin/sh
# `cmake --install` into a new prefix, then use what it installed as a user would: the installed
# lumora decodes samples (to the same pictures as the build's, also through the libraries it opens
# at run time), every installed header compiles on its own, and a program outside the tree builds
# and runs against the installed library through find_package(Lumora) and through pkg-config.
# Usage: install_test.sh CMAKE SOURCE_DIR BUILD_DIR; CONSUMER_CXXFLAGS go to every compiler run.
set -eu
flags=${CONSUMER_CXXFLAGS:-}
cmake=$1
source=$2
build=$3
for tool in pkg-config c++; do
  command -v $tool >/dev/null 2>&1 || { echo "$tool not installed: skipped"; exit 77; }
done
box=$(mktemp -d /tmp/lumora-install-XXXXXX)
trap 'rm -rf "$box"' EXIT
fail() { echo "FAIL: $*"; exit 1; }
prefix=$box/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name lumora.pc)
[ -n "$pc" ] || fail "no lumora.pc installed"
libdir=$(dirname "$(dirname "$pc")")
[ -f "$libdir/liblumora.so" ] || fail "liblumora.so is not beside pkgconfig/ in $libdir"

# The installed program on its own: nothing of the build tree on the way.
expected="$box/expected.png"
"$build/bin/lumora" decode -o "$expected" "$source/samples/photo-420.jpg" >/dev/null
env -u LD_LIBRARY_PATH "$prefix/bin/lumora" decode -o "$box/installed.png" "$source/samples/photo-420.jpg" >/dev/null ||
  fail "the installed lumora decode failed"
cmp -s "$expected" "$box/installed.png" || fail "the installed lumora wrote another picture"
# libtiff is opened only when a file needs it, as this LZW one does: the installed program finds it.
"$build/bin/lumora" decode -o "$box/expected-tiff.ppm" "$source/tests/data/tiff/lzw.tif" >/dev/null
env -u LD_LIBRARY_PATH "$prefix/bin/lumora" decode -o "$box/installed-tiff.ppm" \
  "$source/tests/data/tiff/lzw.tif" >/dev/null || fail "the installed lumora could not decode through libtiff"
cmp -s "$box/expected-tiff.ppm" "$box/installed-tiff.ppm" || fail "the installed lumora decoded the TIFF otherwise"
taken=$(ldd "$prefix/bin/lumora" | sed -n 's/^[[:space:]]*liblumora\.so => \([^ ]*\) .*/\1/p')
[ -n "$taken" ] && [ "$(readlink -f "$taken")" = "$(readlink -f "$libdir/liblumora.so")" ] ||
  fail "the installed lumora takes liblumora.so from \"$taken\", not from $libdir"

# Each public header stands on its own, with the spelling the sources use (the engine's
# "tarnwick/lead50n.h" is below include/).
include=$prefix/include/tarnwick
[ -f "$include/lumora/framework/image_stream.h" ] || fail "no lumora/framework/image_stream.h under $include"
for header in $(cd "$include" && find . -name '*.h' | sed 's|^\./||' | sort); do
  echo "#include \"$header\"" | c++ $flags -std=c++20 -Wall -Wextra -Werror -fsyntax-only -I"$include" -I"$prefix/include" -x c++ - ||
    fail "$header does not compile on its own"
done

# The consumer, built with each way of finding the library.
consumer=$source/tests/packaging/consumer
sample=$source/samples/plain.gif
want="200x150"
"$cmake" -S "$consumer" -B "$box/by-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_CXX_FLAGS="$flags" >/dev/null || fail "find_package(Lumora) failed"
"$cmake" --build "$box/by-cmake" >/dev/null || fail "the consumer does not build with find_package"
by_cmake=$(env -u LD_LIBRARY_PATH "$box/by-cmake/lumora_consumer" image/gif "$sample") ||
  fail "the find_package consumer failed"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
pkg-config --exists lumora || fail "pkg-config does not know lumora: $(pkg-config --print-errors lumora 2>&1)"
# shellcheck disable=SC2046
c++ $flags -std=c++20 -o "$box/by-pkg-config" "$consumer/lumora_consumer.cpp" $(pkg-config --cflags --libs lumora) \
  -Wl,-rpath,"$(pkg-config --variable=libdir lumora)" || fail "the consumer does not build with pkg-config"
by_pkg_config=$(env -u LD_LIBRARY_PATH "$box/by-pkg-config" image/gif "$sample") ||
  fail "the pkg-config consumer failed"

case $by_cmake in "$want "*) ;; *) fail "the find_package consumer printed \"$by_cmake\"" ;; esac
[ "$by_pkg_config" = "$by_cmake" ] || fail "the consumers differ: \"$by_cmake\", \"$by_pkg_config\""
echo "install test passed: $by_cmake"
