#!/usr/bin/env bash
# Renders every skin layout offscreen into <builddir>/screenshots/<layout>.png.
set -euo pipefail
BUILD="${1:-build}"
cmake --build "$BUILD" --target tavro-skin-screenshots
rm -rf "$BUILD/screenshots"
QT_QPA_PLATFORM=offscreen "$BUILD/bin/tavro-skin-screenshots" "$BUILD/screenshots"
echo "screenshots in $BUILD/screenshots"
