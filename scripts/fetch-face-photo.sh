#!/usr/bin/env bash
# The face photograph of the camera and face tests: astronaut.png of Debian's python3-skimage,
# taken from the package file (apt-get download + dpkg-deb -x), never committed.
#   fetch-face-photo.sh OUT.png   writes OUT.png (nothing to do when it exists)
#   fetch-face-photo.sh --soft OUT.png   the same, but a failure is only a warning (the build step:
#                                 the tests then fail with the reason)
#   fetch-face-photo.sh --deb     only keeps the package file in the cache (install-deps)
# The package file is kept in TAVRO_TEST_DATA_CACHE (default /var/cache/tavro-test-data, else
# ~/.cache/tavro-test-data), so a later build without network still finds it.
set -euo pipefail

PACKAGE=python3-skimage
MEMBER=usr/lib/python3/dist-packages/skimage/data/astronaut.png

cache="${TAVRO_TEST_DATA_CACHE:-}"
if [ -z "$cache" ]; then
  if mkdir -p /var/cache/tavro-test-data 2>/dev/null && [ -w /var/cache/tavro-test-data ]; then
    cache=/var/cache/tavro-test-data
  else
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavro-test-data"
  fi
fi
mkdir -p "$cache"

deb_in_cache() { ls "$cache"/${PACKAGE}_*.deb 2>/dev/null | head -n 1; }

fetch_deb() {
  [ -n "$(deb_in_cache)" ] && return 0
  local tmp
  tmp="$(mktemp -d "$cache/download.XXXXXX")"
  if (cd "$tmp" && apt-get download -q "$PACKAGE" >download.log 2>&1) && ls "$tmp"/${PACKAGE}_*.deb >/dev/null 2>&1; then
    mv "$tmp"/${PACKAGE}_*.deb "$cache"/ 2>/dev/null || true
    rm -rf "$tmp"
    return 0
  fi
  echo "fetch-face-photo: 'apt-get download $PACKAGE' failed (no package list or no network?):" >&2
  sed 's/^/  /' "$tmp/download.log" >&2 || true
  rm -rf "$tmp"
  return 1
}

if [ "${1:-}" = "--deb" ]; then
  fetch_deb
  exit $?
fi

soft=0
if [ "${1:-}" = "--soft" ]; then soft=1; shift; fi
out="${1:?usage: fetch-face-photo.sh OUT.png | --deb}"
[ -s "$out" ] && exit 0
if ! fetch_deb; then
  echo "fetch-face-photo: cannot make $out; the face tests will fail until it exists" >&2
  [ "$soft" -eq 1 ] && exit 0
  exit 1
fi
tmp="$(mktemp -d "${TMPDIR:-/tmp}/face-photo.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$(deb_in_cache)" "$tmp/x"
mkdir -p "$(dirname "$out")"
# Written under a temporary name first: parallel test processes never read half a file.
cp "$tmp/x/$MEMBER" "$out.tmp.$$"
mv -f "$out.tmp.$$" "$out"
