# Compiler settings shared by every target.

set(OX_SANITIZERS "" CACHE STRING "Sanitizers to build with, as given to -fsanitize=")

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

find_program(OX_CCACHE ccache)
if(OX_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${OX_CCACHE})
endif()

option(OX_WARNINGS_AS_ERRORS "Stop the build at a warning" ON)

# A fused multiply-add would change table entries and register values.
add_compile_options(-Wall -Wextra -ffp-contract=off)
if(OX_WARNINGS_AS_ERRORS)
    add_compile_options(-Werror)
endif()

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # A single "unique" symbol pins a library in memory for good, and the module must unload.
    add_compile_options(-fno-gnu-unique)
    # GCC 12 reports overlapping copies in plain std::string concatenation (GCC bug 105329).
    add_compile_options(-Wno-restrict)
endif()

if(OX_SANITIZERS)
    add_compile_options(-fsanitize=${OX_SANITIZERS} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${OX_SANITIZERS})
endif()
