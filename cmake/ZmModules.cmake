# zm_module(<name> DEPS ...): the static library zm_<name> from every .cpp of
# the calling folder (main.cpp excepted). A dependency may be defined later in
# the configure; one that is never defined (misspelt, or a module that is
# missing) stops the configure once every module is known.
#
# The module's headers are included as "<name>/Header.h" by the module itself
# and by whatever links it, directly or through a module's DEPS, and by
# nothing else: a header of a module not declared is not found, so a lower
# module including a higher one fails to compile.
function(zm_module name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(sources)
        add_library(zm_${name} STATIC ${sources} ${headers})
        set(scope PUBLIC)
    else()
        add_library(zm_${name} INTERFACE)
        set(scope INTERFACE)
    endif()
    zm_module_include_dir(include_dir ${name} ${CMAKE_CURRENT_SOURCE_DIR})
    target_include_directories(zm_${name} ${scope} ${include_dir})
    target_link_libraries(zm_${name} ${scope} ${ARG_DEPS})
    zm_require_targets(zm_${name} ${ARG_DEPS})
endfunction()

# zm_module_include_dir(<var> <name> <folder>): a folder of the build tree
# that holds only a link named <name> to the module's <folder>, so putting it
# on the include path shows that module's headers and no other.
function(zm_module_include_dir var name folder)
    set(include_dir ${PROJECT_BINARY_DIR}/zm_include/${name})
    file(MAKE_DIRECTORY ${include_dir})
    file(CREATE_LINK ${folder} ${include_dir}/${name} RESULT failure SYMBOLIC)
    if(failure)
        message(FATAL_ERROR "zm_module(${name}): cannot link ${include_dir}/${name} to ${folder}: ${failure}")
    endif()
    set(${var} ${include_dir} PARENT_SCOPE)
endfunction()

# zm_require_targets(<user> <target>...): the targets <user> links with, checked
# at the end of the configure, when every module has been defined.
function(zm_require_targets user)
    foreach(target IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY ZM_REQUIRED_TARGETS "${user}|${target}")
    endforeach()
endfunction()

# Stops the configure with one message naming every dependency that no module
# or package defined.
function(zm_check_modules)
    get_property(required GLOBAL PROPERTY ZM_REQUIRED_TARGETS)
    set(unknown "")
    foreach(entry IN LISTS required)
        string(REPLACE "|" ";" pair "${entry}")
        list(GET pair 0 user)
        list(GET pair 1 target)
        if(NOT TARGET ${target})
            string(APPEND unknown "\n  ${user} depends on ${target}, which no module or package defines")
        endif()
    endforeach()
    if(unknown)
        message(FATAL_ERROR "Unknown dependencies:${unknown}\nCheck the spelling, or add the module that defines it.")
    endif()
endfunction()

# zm_module_tests(<module> LIBS ...): one test program per file of the calling
# folder: *QTest.cpp are QtTest programs run offscreen, other *Test.cpp are
# GoogleTest programs.
function(zm_module_tests module)
    cmake_parse_arguments(ARG "" "" "LIBS;ENVIRONMENT" ${ARGN})
    file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
    foreach(file IN LISTS files)
        get_filename_component(stem ${file} NAME_WE)
        if(stem MATCHES "QTest$")
            zm_add_qtest(${module}_${stem} SOURCES ${file} LIBS ${ARG_LIBS} ENVIRONMENT ${ARG_ENVIRONMENT})
        else()
            zm_add_gtest(${module}_${stem} SOURCES ${file} LIBS ${ARG_LIBS} ENVIRONMENT ${ARG_ENVIRONMENT})
        endif()
    endforeach()
endfunction()

# Once per configure, after the top-level CMakeLists (and all it added) ran.
get_property(zm_check_deferred GLOBAL PROPERTY ZM_CHECK_DEFERRED)
if(NOT zm_check_deferred)
    set_property(GLOBAL PROPERTY ZM_CHECK_DEFERRED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL zm_check_modules)
endif()
