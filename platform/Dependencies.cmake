# Third-party libraries of the platform layer, included from platform/CMakeLists.txt.

# Physics: Bullet in single precision. Debian's BulletConfig.cmake gives its include folder
# and library names relative to BULLET_ROOT_DIR, so they are made absolute here. Only the
# physics sources include Bullet headers, hence PRIVATE includes (as SYSTEM: its headers are
# not warning-clean under -Wextra -Werror).
find_package(Bullet REQUIRED CONFIG)

set(HL_BULLET_INCLUDE_DIRS "")
foreach(dir IN LISTS BULLET_INCLUDE_DIRS)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${BULLET_ROOT_DIR}/${dir}")
  endif()
  list(APPEND HL_BULLET_INCLUDE_DIRS "${dir}")
endforeach()

set(HL_BULLET_LIBRARY_DIRS "")
foreach(dir IN LISTS BULLET_LIBRARY_DIRS)
  if(NOT IS_ABSOLUTE "${dir}")
    set(dir "${BULLET_ROOT_DIR}/${dir}")
  endif()
  list(APPEND HL_BULLET_LIBRARY_DIRS "${dir}")
endforeach()

# Rigid bodies need only these three of the libraries Bullet lists (no soft bodies, no
# inverse dynamics); the order is the link order.
set(HL_BULLET_LIBRARIES "")
foreach(lib BulletDynamics BulletCollision LinearMath)
  if(NOT lib IN_LIST BULLET_LIBRARIES)
    message(FATAL_ERROR "Bullet ${BULLET_VERSION_STRING} does not list the ${lib} library")
  endif()
  find_library(HL_BULLET_${lib} NAMES ${lib} HINTS ${HL_BULLET_LIBRARY_DIRS} NO_DEFAULT_PATH)
  if(NOT HL_BULLET_${lib})
    find_library(HL_BULLET_${lib} NAMES ${lib} REQUIRED)
  endif()
  list(APPEND HL_BULLET_LIBRARIES "${HL_BULLET_${lib}}")
endforeach()

target_include_directories(hl_platform SYSTEM PRIVATE ${HL_BULLET_INCLUDE_DIRS})
set(HL_BULLET_INCLUDE_DIRS "${HL_BULLET_INCLUDE_DIRS}" PARENT_SCOPE)  # the benchmarks compare with bare Bullet
if(BULLET_DEFINITIONS)
  target_compile_definitions(hl_platform PRIVATE ${BULLET_DEFINITIONS})
endif()
target_link_libraries(hl_platform PUBLIC ${HL_BULLET_LIBRARIES})
