#!/usr/bin/env bash
# Installs the build tree into a scratch DESTDIR as `make install` does, checks
# that the files are there and that the installed gridlet-cli runs, then
# builds a C program against the installed encoder twice, through
# find_package(gridlet) and through pkg-config, and runs both.
# Usage: install_test.sh BUILD_DIR SCRATCH_DIR C_COMPILER WITH_APP(0|1) [LINK_FLAGS]
# LINK_FLAGS: what a program needs besides the package to link this build's
# library (the sanitizers' runtimes, for a sanitizer build).
set -euo pipefail
build="$1" scratch="$2" cc="$3" with_app="$4" link_flags="${5:-}"
here="$(cd "$(dirname "$0")" && pwd)"

fail() { echo "install test: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >"$scratch/install.log" ||
  fail "cmake --install failed: $(cat "$scratch/install.log")"
prefix="$stage/usr/local"

expected=(bin/gridlet-cli include/gridlet/qr_encode.h lib/libgridlet_encoder.a
          lib/cmake/gridlet/gridletConfig.cmake lib/cmake/gridlet/gridletConfigVersion.cmake
          lib/pkgconfig/gridlet.pc)
if [ "$with_app" = 1 ]; then
  expected+=(bin/gridlet share/applications/gridlet.desktop share/icons/hicolor/32x32/apps/gridlet.png)
fi
for file in "${expected[@]}"; do
  [ -f "$prefix/$file" ] || fail "$file was not installed under the prefix"
done
# Nothing lands outside the prefix.
outside=$(cd "$stage" && find . -type f ! -path './usr/local/*')
[ -z "$outside" ] || fail "installed outside the prefix: $outside"

"$prefix/bin/gridlet-cli" -t c-rows "Hi" | grep -q '^#define QR_WIDTH 21$' ||
  fail "the installed gridlet-cli does not write a 21-module symbol for \"Hi\""

text="https://example.org"
check_output() {  # $1: how it was built, $2: what the program printed
  case "$2" in
    "25 #######."*".#######") ;;
    *) fail "the program built through $1 printed '$2', not a 25-module symbol's first row" ;;
  esac
}

CC="$cc" cmake -S "$here/consumer" -B "$scratch/with-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
  >"$scratch/cmake.log" 2>&1 || fail "configuring against the package failed: $(cat "$scratch/cmake.log")"
cmake --build "$scratch/with-cmake" >"$scratch/cmake-build.log" 2>&1 ||
  fail "building against gridlet::encoder failed: $(cat "$scratch/cmake-build.log")"
check_output "find_package(gridlet)" "$("$scratch/with-cmake/symbol_width" "$text")"

flags=$(PKG_CONFIG_PATH="$prefix/lib/pkgconfig" PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" \
        pkg-config --cflags --libs gridlet) || fail "pkg-config does not know gridlet"
# shellcheck disable=SC2086  # the flags are words
"$cc" -std=c99 -Wall -Wextra -Werror "$here/consumer/symbol_width.c" $flags $link_flags -o "$scratch/symbol_width_pc" ||
  fail "building with pkg-config's flags ($flags) failed"
check_output "pkg-config" "$("$scratch/symbol_width_pc" "$text")"
echo "install test: the package installs and builds a C program through CMake and pkg-config"
