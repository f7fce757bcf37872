# velmora_library(NAME [PUBLIC deps...] [PRIVATE deps...])
# One static library per source folder, made of every .cpp directly in it (a
# sub-folder is a library of its own); src/ is the include root.
function(velmora_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)  # a subsystem not built yet: headers only
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC})
    return()
  endif()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# velmora_tests(NAME deps...)
# One test program per test folder, made of every .cpp directly in it; each
# test case becomes a CTest test; tests/test_main.cpp makes it run headless.
# With VELMORA_TSAN only the threaded tests (*_threaded_test.cpp) and the
# helpers beside them (.cpp files that are no tests) are built, labelled
# "threaded", and collected under the target velmora_threaded_tests; a folder
# without threaded tests still defines its program (never built), so that its
# CMakeLists.txt may add to it. VELMORA_TEST_PROPERTIES, when set, adds test
# properties (e.g. a RESOURCE_LOCK) to each test case.
function(velmora_tests name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(labels "")  # extra test properties
  set(built "")   # EXCLUDE_FROM_ALL for a program the build leaves out
  if(VELMORA_TSAN)
    set(threaded ${sources})
    list(FILTER threaded INCLUDE REGEX "_threaded_test\\.cpp$")
    if(threaded)
      list(FILTER sources EXCLUDE REGEX "_test\\.cpp$")
      list(APPEND sources ${threaded})
      if(NOT TARGET velmora_threaded_tests)
        add_custom_target(velmora_threaded_tests)
      endif()
      add_dependencies(velmora_threaded_tests ${name})
      set(labels LABELS threaded)
    else()
      set(built EXCLUDE_FROM_ALL)
    endif()
  endif()
  add_executable(${name} ${built} ${sources} ${PROJECT_SOURCE_DIR}/tests/test_main.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  target_link_options(${name} PRIVATE ${VELMORA_TEST_LINK_OPTIONS})
  # The programs' own code, mostly assertions, builds in half the time
  # without optimisation; the libraries keep their build's (an inline
  # function that both use may run as the program's copy: slower, no other).
  target_compile_options(${name} PRIVATE -O0)
  target_compile_definitions(${name} PRIVATE
    VELMORA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures"
    VELMORA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT built)
    gtest_discover_tests(${name}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120 ${labels} ${VELMORA_TEST_PROPERTIES})
  endif()
endfunction()

# velmora_fuzzer(NAME source deps...): a libFuzzer target, built only with VELMORA_FUZZ.
function(velmora_fuzzer name source)
  if(VELMORA_FUZZ)
    add_executable(${name} ${source})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PRIVATE ${ARGN})
    # libFuzzer links the C++ library ahead of a shared sanitizer runtime,
    # which then could not see operator new: a fuzzer takes it built in.
    target_link_options(${name} PRIVATE -fsanitize=fuzzer -static-libsan ${VELMORA_TEST_LINK_OPTIONS})
  endif()
endfunction()

# velmora_test_sound_files(NAME)
# Gives a test program the sound tests' writers of Wave and Ogg Vorbis files.
function(velmora_test_sound_files name)
  if(NOT TARGET ${name})
    return()
  endif()
  pkg_check_modules(TEST_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/sound/sound_files.cpp)
  target_link_libraries(${name} PRIVATE PkgConfig::TEST_VORBISENC)
endfunction()
