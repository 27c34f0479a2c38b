# zm_version_block(<target> <Key> <Value> ... LANGUAGE <table key>)
#
# Puts a version block into the program file of <target>: the string values
# Key/Value (in the order given; "" keeps an empty value) under the string
# table <table key> ("041904E3": Russian, Windows-1251), stored in that table's
# code page. The block lands in the ELF section ".zm_version" through a
# generated source with top-level assembly, so the normal link places it:
# no step rewrites the linked file afterwards, and the section is not loaded
# at run time (the reader takes it from the file, as a resource is taken).
include_guard(GLOBAL)

function(zm_version_block target)
    set(table "")
    set(lines "")
    math(EXPR last "${ARGC} - 1")
    set(i 1)
    while(i LESS_EQUAL last)
        set(key "${ARGV${i}}")
        math(EXPR i "${i} + 1")
        if(i GREATER last)
            message(FATAL_ERROR "zm_version_block(${target}): ${key} has no value")
        endif()
        set(value "${ARGV${i}}")
        math(EXPR i "${i} + 1")
        if(value MATCHES "[\r\n]")
            message(FATAL_ERROR "zm_version_block(${target}): the value of ${key} spans lines")
        endif()
        if(key STREQUAL "LANGUAGE")
            set(table "${value}")
        else()
            string(APPEND lines "${key}=${value}\n")
        endif()
    endwhile()
    string(LENGTH "${table}" length)
    if(NOT length EQUAL 8 OR NOT table MATCHES "^[0-9A-Fa-f]+$")
        message(FATAL_ERROR "zm_version_block(${target}): LANGUAGE must be eight hex digits")
    endif()

    if(NOT TARGET zm_version_block_tool)
        add_executable(zm_version_block_tool ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/ZmVersionBlockTool.cpp)
        target_include_directories(zm_version_block_tool PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../src)
        target_compile_features(zm_version_block_tool PRIVATE cxx_std_20)
    endif()

    # Written through a copy so an unchanged declaration rebuilds nothing.
    set(declaration ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.txt)
    file(WRITE ${declaration}.new "${table}\n${lines}")
    configure_file(${declaration}.new ${declaration} COPYONLY)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp)
    add_custom_command(OUTPUT ${source}
        COMMAND zm_version_block_tool ${declaration} ${source}
        DEPENDS zm_version_block_tool ${declaration}
        COMMENT "Version block of ${target}"
        VERBATIM)
    # A source of the program itself, not of a library, so the linker always
    # takes it.
    target_sources(${target} PRIVATE ${source})
endfunction()
