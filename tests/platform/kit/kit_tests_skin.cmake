# The skin: archive, layout builder and controls, driven offscreen by control name.
tavro_test(test_kit_skin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SkinKitTest.cpp LIBS tavro_platform_kit)
