# One folder is one target, made of the sources in and below it.

function(ox_add_folders)
    foreach(folder IN LISTS ARGN)
        if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/CMakeLists.txt)
            add_subdirectory(${folder})
        endif()
    endforeach()
endfunction()

# ox_library(NAME [SHARED] [EXCLUDE regex] [USES target...] [USES_PRIVATELY target...])
#
# Static libraries end up inside the module, so their symbols are hidden.
function(ox_library name)
    cmake_parse_arguments(arg "SHARED" "EXCLUDE" "USES;USES_PRIVATELY" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    if(arg_EXCLUDE)
        list(FILTER sources EXCLUDE REGEX ${arg_EXCLUDE})
    endif()
    if(arg_SHARED)
        add_library(${name} SHARED ${sources})
        target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    else()
        add_library(${name} STATIC ${sources})
        set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${arg_USES} PRIVATE ${arg_USES_PRIVATELY})
endfunction()

# ox_test(NAME [USES target...])
#
# Builds NAME_test from the sources directly in the current folder. CTest runs each test in a
# process of its own and labels it NAME.
function(ox_test name)
    cmake_parse_arguments(arg "" "" "USES" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS *.cpp)
    add_executable(${name}_test ${sources})
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/test-bin)
    # Test bodies are large and run once: optimising them only costs build time.
    target_compile_options(${name}_test PRIVATE -O0)
    target_link_libraries(${name}_test PRIVATE ox_test_main ${arg_USES})
    gtest_discover_tests(${name}_test
        DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES
        PROPERTIES LABELS ${name} TIMEOUT 600)
endfunction()
