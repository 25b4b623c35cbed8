# The skin: libzip reads the archive, tavro_skin_archive (skin/) embeds it.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(tavro_platform_kit PUBLIC PkgConfig::LIBZIP tavro_skin_archive)
