# The exam site's static test pages (pages/), linked into the simulator as Qt resources.
file(GLOB site_pages RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pages/*.html
     ${CMAKE_CURRENT_SOURCE_DIR}/pages/*.js)
qt_add_resources(platform-sim site_pages PREFIX "/" FILES ${site_pages})
