#!/usr/bin/env bash
# install-prefix.sh BUILD PREFIX: a fresh `cmake --install` of the build into PREFIX, the
# fixture of the checks that look at an installed tree.
source "$(dirname "$0")/common.sh"
build=$1 prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install into $prefix"
