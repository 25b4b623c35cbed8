# The skin: archive, layout builder and controls, driven offscreen by control name.
tavro_test(test_kit_skin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SkinKitTest.cpp LIBS tavro_platform_kit tavro_kit_testsupport)
# make screenshots: one readable PNG per layout.
add_test(NAME test_skin_screenshots
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:tavro-skin-screenshots> -DOUT=${CMAKE_CURRENT_BINARY_DIR}/screenshots-test
          -DLAYOUTS=${CMAKE_SOURCE_DIR}/skin/layouts -P ${CMAKE_CURRENT_SOURCE_DIR}/CheckScreenshots.cmake)
set_tests_properties(test_skin_screenshots PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 120)
