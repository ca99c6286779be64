# Each folder under platform/ and game/ is a module; its sources are globbed so that
# adding a file needs no CMake edit. Components register themselves from static
# initialisers, so libraries holding them are linked whole (see hl_link_whole).
function(hl_glob_sources out dir)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# Links a static library of self-registering components without losing its registrars.
# hl_game brings hl_platform (also whole) with it; link each of them only this way.
# With HL_SHARED_LIBS the libraries are shared objects instead: every registrar in them runs when
# they load, and each test executable's link stays small (dev and sanitizer builds link dozens).
function(hl_whole_link_item out lib)
  if(HL_SHARED_LIBS)
    set(${out} ${lib} PARENT_SCOPE)
  else()
    set(${out} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>" PARENT_SCOPE)
  endif()
endfunction()

function(hl_link_whole target lib)
  hl_whole_link_item(item ${lib})
  target_link_libraries(${target} PRIVATE ${item})
  if(HL_SHARED_LIBS)
    # Nothing may drop a library whose only use is its registrars.
    target_link_options(${target} PRIVATE "LINKER:--no-as-needed")
  endif()
endfunction()

# The type of hl_platform and hl_game.
if(HL_SHARED_LIBS)
  set(HL_LIBRARY_TYPE SHARED)
else()
  set(HL_LIBRARY_TYPE STATIC)
endif()

# The common headers precompiled once per kind of target: hl_platform makes the engine's, the
# other engine libraries reuse it where their flags match, tests reuse hl_testkit's.
function(hl_precompile target kind)
  if(HL_PCH)
    target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${kind}.h)
  endif()
endfunction()
# An engine library, compiled in batches of sources when HL_UNITY is on. Tests stay one source
# per unit: their file-local helpers (kDt, kPi) would collide in a batch.
function(hl_engine_library target)
  hl_precompile(${target} engine)
  if(HL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
endfunction()
function(hl_reuse_precompiled target from)
  if(HL_PCH)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()

# One test executable per folder under tests/<layer>/<area>.
function(hl_add_test_folder dir name)
  file(GLOB srcs CONFIGURE_DEPENDS "${dir}/*.cpp")
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE hl_testkit GTest::gmock GTest::gtest_main)
  hl_link_whole(${name} hl_game)
  target_compile_definitions(${name} PRIVATE HL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  hl_reuse_precompiled(${name} hl_testkit)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
