# make package: a Debian package of the installation (cpack -G DEB). The program folder of
# cmake/Install.cmake goes to /opt/TavroWebExamSystem/; the launcher, the tools' names on PATH, the
# menu entry, the icon, the manual pages and the documentation (packaging/) are added to the
# staging tree outside that folder by packaging/AddSystemFiles.cmake, so `cmake --install --prefix
# <folder>` (the demo, the tests) never writes outside its folder.
# Depends is computed from the binaries (dpkg-shlibdeps), plus what they load at run time without
# linking it: the X11 platform plugin of Qt and the fonts of the Chinese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro-exam-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The Maintainer field: whoever ships the package (the vendor, or the institution that rebuilds
# it) sets a real address with -DTAVRO_PACKAGE_MAINTAINER="Name <address>"; the default is a
# placeholder of a reserved domain, so that nothing is ever sent to a stranger.
set(TAVRO_PACKAGE_MAINTAINER "TavroWebExamSystem packaging <exam-client@tavro.example.org>"
    CACHE STRING "Maintainer of the Debian package: Name <address>")
set(CPACK_PACKAGE_CONTACT "${TAVRO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TAVRO_PACKAGE_MAINTAINER}")
# The synopsis (under 80 characters) and the extended description under it, lines under 80.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "client for invigilated online exams")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The exam client locks the desktop down, shows the exam site in an embedded
browser, checks the candidate's face with the camera and takes the snapshots
and screenshots the exam platform asks for.
.
The administrator's tools come with it: tavro-exam-check (the environment
check of an exam machine), tavro-face-probe (is a camera good enough for the
face check), tavro-make-unit-db and tavro-protect-value (the institution's
database and input-method rules).")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/TavroWebExamSystem)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
# openbox: the window manager of the exam session (without it the session runs the client alone).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ibus, libgl1-mesa-dri, openbox")
# Owner and modes as dpkg installs them: root:root, whatever the build account was.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(TAVRO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postrm)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/AddSystemFiles.cmake)
# Read by the pre-build script (CPack passes CPACK_* variables on).
set(CPACK_TAVRO_PACKAGING_DIR ${TAVRO_PACKAGING_DIR})
set(CPACK_TAVRO_ADMIN_GUIDE ${CMAKE_SOURCE_DIR}/docs/admin.md)
include(CPack)
