# Run by CPack after the program folder was installed into the staging tree, before the package is
# built: adds the files that live outside /opt/TavroWebExamSystem/ (file(COPY): CPack sets DESTDIR,
# which file(INSTALL) would add a second time).
set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(src "${CPACK_TAVRO_PACKAGING_DIR}")
set(doc "${root}/usr/share/doc/tavro-exam-client")
set(program /opt/TavroWebExamSystem)
set(exec_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(file_mode OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

file(COPY "${src}/tavro-exam-client" DESTINATION "${root}/usr/bin" FILE_PERMISSIONS ${exec_mode})
# The tools stay in the program folder (each finds the installation beside itself); PATH gets
# them under the package's prefix. Not as links: a link from /usr to /opt must be absolute, and
# CPack leaves out a link whose target is not on the build machine. bash's exec -a keeps the name
# the user typed in the tool's messages.
foreach(tool exam-check face-probe make-unit-db protect-value)
  file(WRITE "${root}/usr/bin/tavro-${tool}"
       "#!/bin/bash\n# ${tool} of the exam client, from its program folder, under the name typed.\n"
       "exec -a tavro-${tool} ${program}/${tool} \"$@\"\n")
  file(CHMOD "${root}/usr/bin/tavro-${tool}" PERMISSIONS ${exec_mode})
endforeach()
file(COPY "${src}/tavro-exam-client.desktop" DESTINATION "${root}/usr/share/applications" FILE_PERMISSIONS ${file_mode})
# The exam session "在线考试" for display managers, and its launcher (tavro-exam-session beside the
# program, with the window manager's configuration).
file(COPY "${src}/tavro-exam-session" DESTINATION "${root}/usr/bin" FILE_PERMISSIONS ${exec_mode})
file(COPY "${src}/tavro-exam.desktop" DESTINATION "${root}/usr/share/xsessions" FILE_PERMISSIONS ${file_mode})
file(COPY "${src}/tavro-exam-client.svg" DESTINATION "${root}/usr/share/icons/hicolor/scalable/apps"
     FILE_PERMISSIONS ${file_mode})

# gzip -9n: no name or time in the header, so the same input gives the same package.
function(tavro_gzip input output)
  get_filename_component(dir "${output}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND gzip -9nc "${input}" OUTPUT_FILE "${output}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${input} failed")
  endif()
  file(CHMOD "${output}" PERMISSIONS ${file_mode})
endfunction()

file(GLOB pages "${src}/man/*.1")
foreach(page IN LISTS pages)
  get_filename_component(name "${page}" NAME)
  tavro_gzip("${page}" "${root}/usr/share/man/man1/${name}.gz")
endforeach()

# The changelog's latest entry must be this version (a release adds its entry first).
file(STRINGS "${src}/changelog" first LIMIT_COUNT 1)
if(NOT first MATCHES "^tavro-exam-client \\(${CPACK_PACKAGE_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog: the latest entry is not ${CPACK_PACKAGE_VERSION}: ${first}")
endif()
tavro_gzip("${src}/changelog" "${doc}/changelog.gz")
file(COPY "${src}/copyright" "${src}/README.package" DESTINATION "${doc}" FILE_PERMISSIONS ${file_mode})
tavro_gzip("${CPACK_TAVRO_ADMIN_GUIDE}" "${doc}/admin.md.gz")

# The logs of root's runs (every other account logs in its own home, see README.package): the
# folder as dpkg leaves it, root's and 0755.
file(MAKE_DIRECTORY "${root}${program}/log")
file(CHMOD "${root}${program}/log" PERMISSIONS ${exec_mode})
