# make package: a Debian package of the installation (cpack -G DEB). The program folder of
# cmake/Install.cmake goes to /opt/TavroWebExamSystem/; the launcher, the menu entry and the icon
# (packaging/) are added to the staging tree outside that folder by packaging/AddSystemFiles.cmake,
# so `cmake --install --prefix <folder>` (the demo, the tests) never writes outside its folder.
# Depends is computed from the binaries (dpkg-shlibdeps), plus what they load at run time without
# linking it: the X11 platform plugin of Qt and the fonts of the Chinese texts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavro-exam-client)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client for invigilated online exams")
set(CPACK_PACKAGE_DESCRIPTION
    "Locks the desktop, shows the exam site in an embedded browser, checks the candidate's face and takes the snapshots and screenshots the exam platform asks for.")
set(CPACK_PACKAGE_CONTACT "Exam client developers <exam-client@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/TavroWebExamSystem)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ibus, libgl1-mesa-dri")
set(TAVRO_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/postinst)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/AddSystemFiles.cmake)
# Read by the pre-build script (CPack passes CPACK_* variables on).
set(CPACK_TAVRO_PACKAGING_DIR ${TAVRO_PACKAGING_DIR})
include(CPack)
