# Run by `cmake --install` (and by CPack) through install(CODE): the files
# Debian wants compressed, gzipped as Debian does it (-9n: best compression,
# no file name and no time in the header, so each build gives the same
# bytes), then installed: the manual pages, the changelog and the README.
#
# Given by the install rule: ZM_MANDIR and ZM_DOCDIR (GNUInstallDirs,
# relative to the prefix or absolute), ZM_MAN_PAGES, ZM_CHANGELOG, ZM_README
# and ZM_STAGE (a folder of the build tree for the compressed files).

find_program(ZM_GZIP gzip)
if(NOT ZM_GZIP)
    message(FATAL_ERROR "gzip is needed to install the manual pages and the changelog")
endif()

include("${CMAKE_CURRENT_LIST_DIR}/InstallPrefix.cmake")

# Installs SOURCE gzipped into DESTINATION as NAME.gz.
function(zm_install_gzipped source destination name)
    file(MAKE_DIRECTORY "${ZM_STAGE}")
    set(compressed "${ZM_STAGE}/${name}.gz")
    execute_process(COMMAND "${ZM_GZIP}" -9n -c "${source}" OUTPUT_FILE "${compressed}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${source} could not be compressed")
    endif()
    file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${compressed}")
endfunction()

zm_installed_dir(mandir "${ZM_MANDIR}")
zm_installed_dir(docdir "${ZM_DOCDIR}")
foreach(page IN LISTS ZM_MAN_PAGES)
    get_filename_component(name "${page}" NAME)
    zm_install_gzipped("${page}" "${mandir}/man1" "${name}")
endforeach()
# A package without a Debian revision is native: its changelog is changelog.gz.
zm_install_gzipped("${ZM_CHANGELOG}" "${docdir}" changelog)
zm_install_gzipped("${ZM_README}" "${docdir}" README.md)
