#!/bin/sh
# Builds the page for the browser tests with Debian's emscripten, in a build
# directory of its own: the same configuration `make web` uses.
#   build_page.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2
command -v emcmake >/dev/null || { echo "emcmake is missing (package emscripten, see scripts/install-deps)" >&2; exit 1; }
# Emscripten's optimiser needs acorn, which a node other than Debian's does
# not find by itself.
NODE_PATH=/usr/share/nodejs
export NODE_PATH
emcmake cmake -S "$source_dir" -B "$build_dir" -DQUARNEL_WEB=ON -DQUARNEL_WERROR=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
