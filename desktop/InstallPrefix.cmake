# For the scripts `cmake --install` runs: a GNUInstallDirs folder (relative
# to the prefix of this very install, or absolute) as an absolute path.
function(zm_installed_dir out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()
