# Helpers shared by every module's CMakeLists.txt.

option(ORVEL_WERROR "Treat compiler warnings as errors (the ci preset sets it)" OFF)
set(ORVEL_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(ORVEL_WERROR)
  list(APPEND ORVEL_WARNINGS -Werror)
endif()

function(orvel_apply_options target)
  target_compile_options(${target} PRIVATE ${ORVEL_WARNINGS})
  if(ORVEL_FUZZ)
    # Coverage feedback for libFuzzer comes from instrumenting the libraries themselves.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined
                                              -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  elseif(ORVEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
endfunction()

# orvel_module(NAME SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library named orvel_<folder>_<NAME>-style by the caller; public headers are included
# from the repository root ("engine/scene/Object.h").
function(orvel_module name)
  cmake_parse_arguments(M "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  orvel_apply_options(${name})
endfunction()

# orvel_test_timeout(VAR SECONDS): a test's CTest time limit, SECONDS as this machine runs the
# test, stretched by ORVEL_TEST_TIME_SCALE for a build whose tests run emulated.
function(orvel_test_timeout var seconds)
  math(EXPR scaled "${seconds} * ${ORVEL_TEST_TIME_SCALE}")
  set(${var} ${scaled} PARENT_SCOPE)
endfunction()

# orvel_test(NAME SOURCES ... DEPS ... LABELS ... [TIMEOUT SECONDS] [ENVIRONMENT VAR=value ...])
function(orvel_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;DEPS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                             ORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
  orvel_apply_options(${name})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  orvel_test_timeout(T_TIMEOUT ${T_TIMEOUT})
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${T_ENVIRONMENT}")
endfunction()

# Adds every immediate subfolder of DIR that has a CMakeLists.txt, in name order; folders named in
# ORVEL_SKIP (a list of folder names, for local builds of part of the tree) are left out.
function(orvel_add_subdirectories dir)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  list(SORT children)
  foreach(child ${children})
    if(child IN_LIST ORVEL_SKIP)
      continue()
    endif()
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# orvel_test_bundles(TARGET): packs every folder of the calling directory's bundles/ (a
# manifest.json and its entries) into ${CMAKE_CURRENT_BINARY_DIR}/bundles/<folder>.bundle.
function(orvel_test_bundles target)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/bundles/*)
  set(outputs)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/manifest.json)
      get_filename_component(name ${dir} NAME)
      file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*)
      set(out ${CMAKE_CURRENT_BINARY_DIR}/bundles/${name}.bundle)
      add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/bundles
        COMMAND orvel bundle pack ${dir} -o ${out}
        DEPENDS orvel ${sources}
        COMMENT "Packing test bundle ${name}")
      list(APPEND outputs ${out})
    endif()
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
endfunction()
