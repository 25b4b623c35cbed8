#!/usr/bin/env bash
# Installs what the build, the demo and the tests need on Debian 12. Idempotent: a machine that
# already has every package and the locales returns at once without touching apt.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# One reason a package. A package is listed only while something in the tree uses it: the work
# that needs a new one adds it here with its reason.
PACKAGES=(
  # build
  cmake ninja-build g++ pkg-config make    # the build
  qt6-base-dev                             # the kit: windows, messages, timers, skin (Qt Widgets)
  qt6-webengine-dev qt6-webchannel-dev     # the exam browser and its page bridge (platform/web)
  libqt6opengl6-dev                        # Qt Quick's CMake package, loaded by WebEngine's, needs Qt OpenGL
  libcurl4-openssl-dev                     # HTTP transport
  libssl-dev                               # AES-256-CBC of protected values (EVP)
  libsqlcipher-dev                         # the encrypted local store
  rapidjson-dev                            # server answers and IM command JSON
  opencv-data                              # face cascade files copied into models/ (cmake/Install.cmake)
  libqrencode-dev                          # the login window's QR code
  libstrophe-dev                           # IM channel (XMPP)
  libzip-dev                               # the skin archive
  libxcb1-dev libxcb-keysyms1-dev          # desktop layer: key grabs, taskbar, windows by title
  libxcb-randr0-dev                        # desktop layer: monitors (RandR 1.5)
  libxcb-xfixes0-dev                       # desktop layer: a compositing manager coming or going (selection owner)
  libcpp-httplib-dev                       # the simulated exam platform
  libopencv-dev                            # cameras (VideoCapture), face and eye cascades (platform/vision)
  libjpeg62-turbo-dev                      # screenshots to baseline JPEG
  libgtest-dev libgmock-dev                # tests
  libbenchmark-dev                         # make bench
  libibus-1.0-dev                          # input-method profiles
  clang libclang-rt-14-dev                 # libFuzzer targets of the parsers
  clang-format                             # make test checks every C++ source against .clang-format
  # run and test
  fonts-noto-cjk                           # the Chinese texts of every window
  xvfb                                     # the X server of the desktop tests and the headless demo
  xdotool                                  # keyboard hook tests type through XTEST; the app test clicks the real program
  prosody                                  # the IM tests' server
  sqlcipher                                # store tests read the database as a peer would
  libgl1-mesa-dri                          # software OpenGL for the browser under Xvfb
  locales                                  # zh_CN.GBK and zh_CN.UTF-8 for the narrow-encoding tests
  openssl                                  # test certificates of the simulator and prosody
  ibus                                     # the input-method daemon the input layer talks to
  zbar-tools                               # zbarimg: the login tests read the QR symbol on screen back
  dbus-daemon                              # private session bus of every test and the demo (dbus-run-session)
  openbox wmctrl                           # a real window manager and its requests for the lock-down and e2e tests
  xterm                                    # the lock-down e2e table: a terminal another client starts over the exam
  xfwm4 xfconf                             # the escape table under Xfce's window manager (it reads its settings from xfconfd)
  mutter                                   # the escape table under GNOME's window manager on Xorg (mutter --x11, a compositing manager)
  icewm fluxbox                            # the escape table under two light window managers with taskbars of their own
  x11-xserver-utils                        # xrandr: the escape table changes the screen size under the locked exam
  x11-apps                                 # xwd: the e2e tests keep a picture of each stage
  x11-utils                                # xprop, xwininfo: the e2e tests read the program's windows, the panel and the work area
  libjpeg-turbo-progs                      # djpeg/cjpeg: screenshot JPEGs read and compared as a peer would
  ibus-libpinyin                           # make demo on a desktop: a real pinyin engine for the input-method check to keep
  curl                                     # make demo on a desktop: reads the simulator's accounts for the demo's IM server
  desktop-file-utils                       # desktop-file-validate: the package test checks the menu and exam-session entries as a desktop would
  xcompmgr                                 # make demo without a display: a compositing manager on its Xvfb, so the stage pictures show translucent windows
  lintian                                  # the package test: the .deb checked against Debian policy as an archive would
  gstreamer1.0-plugins-good                # the desktop's video plugins (every GNOME desktop has them): the suite runs with them, as on a candidate's machine, where OpenCV could open cameras and recordings through them
)

missing=()
for p in "${PACKAGES[@]}"; do
  # A package whose triggers are pending (another dpkg on this machine, a package test's
  # install, is running them) is installed all the same.
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -Eqx "install ok (installed|triggers-pending|triggers-awaited)"; then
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

# The face photographs of the camera and face tests (python3-skimage's astronaut.png,
# python-matplotlib-data's grace_hopper.jpg): their package files are kept in a cache now, so
# builds without network still make the test scenes.
bash "$(dirname "$0")/fetch-face-photo.sh" --deb || echo "install-deps: a face photograph's package could not be fetched; face tests will fail"
