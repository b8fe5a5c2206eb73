# SPDX-License-Identifier: GPL-3.0-or-later
# The browser build, configured with emcmake from Debian's emscripten: the
# game's sources over the web backend, with no SDL, no libpng and nothing
# from Emscripten's ports. The data files come from a native build's
# generator (SIRVETU_HOST_DATA), since mkdata runs on the build machine.
set(SIRVETU_HOST_DATA "" CACHE PATH "The fifteen data files made by a native build")
if(NOT IS_DIRECTORY "${SIRVETU_HOST_DATA}")
  message(FATAL_ERROR "SIRVETU_HOST_DATA must name the native build's data folder")
endif()

add_compile_options(-fexceptions)

function(sirvetu_web_sources out)
  set(sources)
  foreach(dir IN LISTS ARGN)
    file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
    list(APPEND sources ${dir_sources})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

sirvetu_web_sources(platform_sources pc host program backends backends/web)
# The page's own file system stands in for the POSIX one.
list(FILTER platform_sources EXCLUDE REGEX "_windows\\.cpp$|file_system_posix\\.cpp$|/backends/[a-z]+_backends\\.cpp$")
sirvetu_web_sources(game_sources ui assets campaign actions battles options)

add_executable(sirvetu src/main_web.cpp ${platform_sources} ${game_sources}
                       src/backends/web_backends.cpp)
target_include_directories(sirvetu PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(sirvetu PRIVATE SIRVETU_VERSION="${PROJECT_VERSION}")

file(GLOB SIRVETU_WEB_DATA ${SIRVETU_HOST_DATA}/*)
set(web_link_options
  -fexceptions
  -sASYNCIFY=1
  "-sASYNCIFY_IMPORTS=['sirvetu_web_wait','sirvetu_web_wait_visible','sirvetu_store_place','sirvetu_store_refresh','sirvetu_store_lock']"
  -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1
  -sINITIAL_MEMORY=33554432
  -sENVIRONMENT=web
  -sEXIT_RUNTIME=0
  -sFORCE_FILESYSTEM=1
  "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','addRunDependency','removeRunDependency']"
  "-sEXPORTED_FUNCTIONS=['_main','_malloc','_free','_sirvetu_state_json','_sirvetu_frame_hash','_sirvetu_replay_playing','_sirvetu_picture_scale']"
  --preload-file ${SIRVETU_HOST_DATA}@/data)
target_link_options(sirvetu PRIVATE ${web_link_options})
set_property(TARGET sirvetu APPEND PROPERTY LINK_DEPENDS ${SIRVETU_WEB_DATA})
set_target_properties(sirvetu PROPERTIES SUFFIX ".js")
