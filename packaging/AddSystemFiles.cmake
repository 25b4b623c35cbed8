# Run by CPack after the program folder was installed into the staging tree, before the package is
# built: adds the files that live outside /opt/TavroWebExamSystem/ (file(COPY): CPack sets DESTDIR,
# which file(INSTALL) would add a second time).
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(src "${CPACK_TAVRO_PACKAGING_DIR}")
file(COPY "${src}/tavro-exam-client" DESTINATION "${root}/usr/bin"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY "${src}/tavro-exam-client.desktop" DESTINATION "${root}/usr/share/applications")
file(COPY "${src}/tavro-exam-client.svg" DESTINATION "${root}/usr/share/icons/hicolor/scalable/apps")
file(COPY "${src}/README.package" DESTINATION "${root}/usr/share/doc/tavro-exam-client")
# Logs are written beside the program; each account may add its own (0600) files, none may list or
# read the others'.
file(MAKE_DIRECTORY "${root}/opt/TavroWebExamSystem/log")
file(CHMOD "${root}/opt/TavroWebExamSystem/log"
     PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_WRITE GROUP_EXECUTE WORLD_WRITE WORLD_EXECUTE)
