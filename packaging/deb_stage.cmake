# Run by cpack once it has installed the files into the staging tree and
# before it builds the package. For the Debian package alone it strips the
# program as dh_strip does (which also drops the .comment and .note sections
# lintian reports as unneeded) and adds the files only Debian needs: the
# changelog and the lintian override (a plain install has neither), and
# sets the modes of everything.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
execute_process(
  COMMAND ${CPACK_KNAPSACK_STRIP} --remove-section=.comment --remove-section=.note
          ${root}/bin/knapsack
  COMMAND_ERROR_IS_FATAL ANY)
# file(COPY_FILE), not file(INSTALL), which would put DESTDIR, already the
# staging tree, in front of the path a second time.
file(MAKE_DIRECTORY ${root}/share/lintian/overrides)
file(COPY_FILE ${CPACK_KNAPSACK_BINARY_DIR}/changelog.Debian.gz
  ${root}/share/doc/knapsack/changelog.Debian.gz)
file(COPY_FILE ${CPACK_KNAPSACK_SOURCE_DIR}/packaging/lintian-overrides
  ${root}/share/lintian/overrides/knapsack)
# Modes as Debian wants them whatever the umask of the checkout and the
# build: directories and the program 0755, every other file 0644.
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
foreach(entry ${entries})
  if(IS_DIRECTORY ${entry} OR entry STREQUAL "${root}/bin/knapsack")
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD ${entry} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()
