# The sources' root, also when a standalone project (fuzz/) builds the core folders.
set(CINESHELF_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/../src)

# Common settings for every CineShelf target: C++20, warnings (errors with CINESHELF_WERROR),
# the generated version header, optional sanitizers.
function(cineshelf_target target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual)
  if(CINESHELF_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_BINARY_DIR}/generated)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 at -O3 reports false -Wrestrict on std::string concatenation (GCC bug 105329).
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(CINESHELF_SANITIZE)
    target_compile_options(${target} PUBLIC -fsanitize=address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# A library target made of every source file in the calling folder, but those named in EXCLUDE.
function(cineshelf_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS arg_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A folder whose first unit has not landed yet still gives a linkable target.
    set(sources ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${sources} "")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${CINESHELF_SOURCE_ROOT})
  cineshelf_target(${target})
endfunction()

# A Qt Widgets library target made of every source file in the calling folder.
function(cineshelf_qt_library target)
  cineshelf_library(${target} ${ARGN})
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()

# A GoogleTest executable made of every .cpp in the calling folder, or nothing when there is
# none yet. Shared by the plain and the Qt test folders.
function(cineshelf_test_executable name main)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  cineshelf_target(${name})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARGN} ${main} GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    CINESHELF_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    CINESHELF_REAL_FIXTURES="${PROJECT_SOURCE_DIR}/../shared/fixtures/real"
    CINESHELF_CLI="$<TARGET_FILE:cineshelf-cli>"
    CINESHELF_RESOURCE_ARCHIVE="${CMAKE_BINARY_DIR}/bin/Resource/Resource.rdb")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# One GoogleTest executable per test folder.
function(cineshelf_tests name)
  cineshelf_test_executable(${name} GTest::gtest_main ${ARGN})
endfunction()

# A GoogleTest executable for Qt code: its main() makes a QApplication first and gives the run
# the program's look (resource archive, dark theme); with BARE, the QApplication only.
function(cineshelf_qt_tests name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "BARE" "" "")
  set(main cineshelf_qt_test_main)
  if(arg_BARE)
    set(main cineshelf_bare_qt_test_main)
  endif()
  cineshelf_test_executable(${name} ${main} Qt6::Test ${arg_UNPARSED_ARGUMENTS})
  if(TARGET ${name})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    add_dependencies(${name} cineshelf_resources)
  endif()
endfunction()

