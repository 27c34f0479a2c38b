# zm_module(<name> DEPS ...): the static library zm_<name> from every .cpp of
# the calling folder (main.cpp excepted). Dependencies that do not exist yet
# are skipped, so a module can be built before the ones above it land.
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
    target_include_directories(zm_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
    foreach(dep IN LISTS ARG_DEPS)
        if(TARGET ${dep})
            target_link_libraries(zm_${name} ${scope} ${dep})
        endif()
    endforeach()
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
