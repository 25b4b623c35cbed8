#!/usr/bin/env bash
# Installs what the build, the demo and the tests need on Debian 12. Idempotent: a machine that
# already has every package and the locales returns at once without touching apt.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config make
  qt6-base-dev qt6-webengine-dev qt6-webchannel-dev libqt6opengl6-dev
  libcurl4-openssl-dev libssl-dev          # HTTP transport; AES-256-CBC of protected values (EVP)
  libsqlcipher-dev rapidjson-dev
  libopencv-dev opencv-data
  libjpeg62-turbo-dev libqrencode-dev
  libstrophe-dev libzip-dev
  libxcb1-dev libxcb-ewmh-dev libxcb-keysyms1-dev libxcb-xtest0-dev libx11-dev
  libxcb-randr0-dev                        # monitors of the desktop layer (RandR 1.5)
  libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libibus-1.0-dev                          # input-method profiles
  clang libclang-rt-14-dev                 # libFuzzer targets of the parsers
  # run and test
  fonts-noto-cjk xvfb xauth xdotool x11-utils prosody sqlcipher libgl1-mesa-dri
  locales openssl ibus
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Locales the logging tests use: GBK for the Chinese narrow code page, UTF-8 for the common desktop.
need_locale=0
for l in zh_CN.gbk zh_CN.utf8; do
  locale -a 2>/dev/null | grep -qix "$l" || need_locale=1
done
if [ "$need_locale" -eq 1 ]; then
  for l in "zh_CN.GBK GBK" "zh_CN.UTF-8 UTF-8" "en_US.UTF-8 UTF-8"; do
    grep -qx "$l" /etc/locale.gen 2>/dev/null || echo "$l" | $SUDO tee -a /etc/locale.gen >/dev/null
  done
  $SUDO locale-gen
fi
echo "install-deps: ok"
