#!/usr/bin/env bash
# The face photographs of the camera and face tests, each taken from the Debian package that ships
# it (apt-get download + dpkg-deb -x), never committed:
#   astronaut.png     python3-skimage         skimage/data/astronaut.png (public domain, NASA)
#   grace_hopper.jpg  python-matplotlib-data  mpl-data/sample_data/grace_hopper.jpg (public domain,
#                                             U.S. Navy; Wikimedia Commons File:Grace_Hopper.jpg)
# The photograph is chosen by OUT's file name.
#   fetch-face-photo.sh OUT   writes OUT (nothing to do when it exists)
#   fetch-face-photo.sh --soft OUT...   the same for each OUT, but a failure is only a warning (the
#                                 build step: the tests then fail with the reason)
#   fetch-face-photo.sh --deb     only keeps the package files in the cache (install-deps)
# The package files are kept in TAVRO_TEST_DATA_CACHE (default /var/cache/tavro-test-data, else
# ~/.cache/tavro-test-data), so a later build without network still finds them.
set -euo pipefail

# name -> package and member
photo_package() {
  case "$1" in
    astronaut.png) echo python3-skimage ;;
    grace_hopper.jpg) echo python-matplotlib-data ;;
    *) return 1 ;;
  esac
}
photo_member() {
  case "$1" in
    astronaut.png) echo usr/lib/python3/dist-packages/skimage/data/astronaut.png ;;
    grace_hopper.jpg) echo usr/share/matplotlib/mpl-data/sample_data/grace_hopper.jpg ;;
  esac
}
ALL_PHOTOS="astronaut.png grace_hopper.jpg"

cache="${TAVRO_TEST_DATA_CACHE:-}"
if [ -z "$cache" ]; then
  if mkdir -p /var/cache/tavro-test-data 2>/dev/null && [ -w /var/cache/tavro-test-data ]; then
    cache=/var/cache/tavro-test-data
  else
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/tavro-test-data"
  fi
fi
mkdir -p "$cache"

deb_in_cache() { ls "$cache"/"$1"_*.deb 2>/dev/null | head -n 1; }

fetch_deb() {
  local package="$1"
  [ -n "$(deb_in_cache "$package")" ] && return 0
  local tmp
  tmp="$(mktemp -d "$cache/download.XXXXXX")"
  if (cd "$tmp" && apt-get download -q "$package" >download.log 2>&1) && ls "$tmp"/"${package}"_*.deb >/dev/null 2>&1; then
    mv "$tmp"/"${package}"_*.deb "$cache"/ 2>/dev/null || true
    rm -rf "$tmp"
    return 0
  fi
  echo "fetch-face-photo: 'apt-get download $package' failed (no package list or no network?):" >&2
  sed 's/^/  /' "$tmp/download.log" >&2 || true
  rm -rf "$tmp"
  return 1
}

# Writes one photograph; 1 on failure (said why on stderr).
fetch_photo() {
  local out="$1" name package member tmp
  [ -s "$out" ] && return 0
  name="$(basename "$out")"
  if ! package="$(photo_package "$name")"; then
    echo "fetch-face-photo: no photograph called $name (known: $ALL_PHOTOS)" >&2
    return 1
  fi
  member="$(photo_member "$name")"
  if ! fetch_deb "$package"; then
    echo "fetch-face-photo: cannot make $out; the face tests will fail until it exists" >&2
    return 1
  fi
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/face-photo.XXXXXX")"
  dpkg-deb --fsys-tarfile "$(deb_in_cache "$package")" | tar -x -C "$tmp" "./$member"
  mkdir -p "$(dirname "$out")"
  # Written under a temporary name first: parallel test processes never read half a file.
  cp "$tmp/$member" "$out.tmp.$$"
  mv -f "$out.tmp.$$" "$out"
  rm -rf "$tmp"
}

if [ "${1:-}" = "--deb" ]; then
  status=0
  for name in $ALL_PHOTOS; do fetch_deb "$(photo_package "$name")" || status=1; done
  exit $status
fi

soft=0
if [ "${1:-}" = "--soft" ]; then soft=1; shift; fi
[ $# -ge 1 ] || { echo "usage: fetch-face-photo.sh [--soft] OUT... | --deb" >&2; exit 2; }
status=0
for out in "$@"; do fetch_photo "$out" || status=1; done
[ "$soft" -eq 1 ] && exit 0
exit $status
