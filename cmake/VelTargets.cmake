# Helpers shared by every folder of the project.

include(${CMAKE_CURRENT_LIST_DIR}/TestShards.cmake)

# Options of our own targets: warnings, and narrow literals stored as
# Windows-1251 bytes (the code page of the files, settings and peers).
# The fuzzing build (clang, VEL_FUZZ) cannot convert literals: clang keeps
# them in UTF-8, so there texts with Cyrillic letters in the code are UTF-8
# bytes. The readers' bounds do not depend on that; only a comparison with
# such a text (a Cyrillic key name, say) takes another branch.
function(vel_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(NOT VEL_FUZZ)
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=CP1251)
  endif()
endfunction()

# vel_library(name [SHARED] SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A folder's library; its public headers live in <folder>/include.
function(vel_library name)
  cmake_parse_arguments(A "SHARED;MODULE" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  set(kind STATIC)
  if(A_SHARED)
    set(kind SHARED)
  elseif(A_MODULE)
    set(kind MODULE)
  endif()
  add_library(${name} ${kind} ${A_SOURCES})
  vel_target_options(${name})
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  endif()
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
endfunction()

# vel_test(name SOURCES ... [LIBS ...] [LABELS ...] [PROPERTIES k v ...] [SHARDS n])
# A GoogleTest executable. Its main runs each test in a game of its own.
# `scripts/test` runs it whole, in a shuffled order, as one process
# (NAME.whole), or as SHARDS processes that each run every n-th test of it
# whole and shuffled (NAME.whole.1 ... NAME.whole.n): each test runs once,
# and a test that depends on what another left in the process fails there.
# The tests are also registered one by one, labelled "single" beside their
# program's labels, so that `ctest -R Suite.Test` runs one test alone;
# `scripts/test` leaves those out unless a test or label is asked for.
function(vel_test name)
  cmake_parse_arguments(A "" "SHARDS" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vel_target_options(${name})
  if(VEL_FUZZ)
    # The tests are the normal build's: some compare with Cyrillic character
    # literals that only the 1251 execution character set fits in a char.
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
  endif()
  target_link_libraries(${name} PRIVATE ${A_LIBS} testmain GTest::gtest GTest::gmock Threads::Threads)
  set(environment "VEL_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
  # gtest_discover_tests spills a list value word by word into its
  # properties, so the single entries get only their environment there and
  # their labels and properties from an include that ctest reads after the
  # discovered tests (the list of their names is ${name}_TESTS there).
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "${environment}")
  set(single_labels single ${A_LABELS})
  set(single_props "LABELS [==[${single_labels}]==]")
  set(pairs ${A_PROPERTIES})
  while(pairs)
    list(POP_FRONT pairs key value)
    string(APPEND single_props " ${key} [==[${value}]==]")
  endwhile()
  set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
  file(WRITE "${labels_file}"
    "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES ${single_props})\nendforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")

  if(NOT A_SHARDS AND DEFINED VEL_SHARDS_${name})
    set(A_SHARDS ${VEL_SHARDS_${name}})
  endif()
  set(props)
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_PROPERTIES)
    list(APPEND props ${A_PROPERTIES})
  endif()
  if(DEFINED VEL_SECONDS_${name})
    set(cost ${VEL_SECONDS_${name}})
    if(A_SHARDS GREATER 1)
      math(EXPR cost "${cost} / ${A_SHARDS}")
    endif()
    list(APPEND props COST ${cost})
  endif()
  if(DEFINED VEL_PROCESSORS_${name})
    list(APPEND props PROCESSORS ${VEL_PROCESSORS_${name}})
  endif()
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${name}.whole COMMAND ${name} --gtest_shuffle
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.whole PROPERTIES TIMEOUT 600 ${props} ENVIRONMENT "${environment}")
  else()
    math(EXPR last "${A_SHARDS} - 1")
    foreach(index RANGE ${last})
      math(EXPR number "${index} + 1")
      add_test(NAME ${name}.whole.${number} COMMAND ${name} --gtest_shuffle
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
      set_tests_properties(${name}.whole.${number} PROPERTIES TIMEOUT 600 ${props}
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
    endforeach()
  endif()
endfunction()

# vel_benchmark(name SOURCES ... [LIBS ...])
# A benchmark measures the plain build: a sanitized build makes its programs
# only when they are asked for by name (they take disk, and their figures
# would measure the sanitizers).
function(vel_benchmark name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  if(VEL_SANITIZE)
    add_executable(${name} EXCLUDE_FROM_ALL ${A_SOURCES})
  else()
    add_executable(${name} ${A_SOURCES})
  endif()
  vel_target_options(${name})
  target_link_libraries(${name} PRIVATE ${A_LIBS} benchmark::benchmark Threads::Threads)
endfunction()

# Stops the configuration when a library of `MODEL` reaches a library of
# `WINDOWS` through its links (direct or through other libraries, private
# links included): the model tells the windows only through interfaces of
# its own and posted notifications.
function(vel_forbid_reach)
  cmake_parse_arguments(A "" "" "MODEL;WINDOWS" ${ARGN})
  foreach(start IN LISTS A_MODEL)
    set(seen "")
    set(todo ${start})
    set(via_${start} ${start})
    while(todo)
      list(POP_FRONT todo lib)
      if(NOT TARGET ${lib})
        continue()
      endif()
      get_target_property(type ${lib} TYPE)
      set(links "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${lib} LINK_LIBRARIES)
      endif()
      get_target_property(ilinks ${lib} INTERFACE_LINK_LIBRARIES)
      foreach(dep IN LISTS links ilinks)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
        if(dep MATCHES "^\\$<" OR dep MATCHES "-NOTFOUND$" OR dep IN_LIST seen)
          continue()
        endif()
        list(APPEND seen ${dep})
        set(via_${dep} "${via_${lib}} -> ${dep}")
        if(dep IN_LIST A_WINDOWS)
          message(FATAL_ERROR "The model library ${start} reaches the window library ${dep}: ${via_${dep}}")
        endif()
        list(APPEND todo ${dep})
      endforeach()
    endwhile()
  endforeach()
endfunction()
