#!/usr/bin/env bash
# build-consumer.sh PREFIX SOURCE WORK [ARGUMENT...]: configures and builds a consumer program
# that sees only the bridge installed in PREFIX (its CMake package and its pkg-config file, no
# default search paths), checks that it loads the installed libraries, and runs it.
# C_FLAGS, CXX_FLAGS and LINK_FLAGS carry the build's sanitizer flags, if any.
source "$(dirname "$0")/common.sh"
prefix=$1 source_dir=$2 work=$3
shift 3

rm -rf "$work"
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH=
timeout 120 cmake -S "$source_dir" -B "$work" -DCMAKE_BUILD_TYPE=Debug \
  -DAudrix_DIR="$prefix/lib/cmake/Audrix" -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF \
  -DCMAKE_C_FLAGS="${C_FLAGS:-}" -DCMAKE_CXX_FLAGS="${CXX_FLAGS:-}" \
  -DCMAKE_EXE_LINKER_FLAGS="${LINK_FLAGS:-}" >"$work.configure.log" 2>&1 ||
  { cat "$work.configure.log" >&2; fail "configuring $source_dir against $prefix"; }
timeout 120 cmake --build "$work" >"$work.build.log" 2>&1 ||
  { cat "$work.build.log" >&2; fail "building $source_dir against $prefix"; }

libraries=$(ldd "$work/consumer" | grep -E '^\s*lib(Audrix|MelobarFoundation)\.so') ||
  fail "the consumer loads no bridge library"
if grep -v -- "=> $prefix/lib/" <<<"$libraries"; then
  fail "the consumer loads the bridge from outside $prefix"
fi
timeout 30 "$work/consumer" "$@" || fail "the consumer's checks failed"
