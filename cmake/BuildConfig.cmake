# Build-time settings of the launcher, all in one place. Each is a cache variable, so a release
# build can override it with -D...; they reach the code through one generated header.

set(ROZAVUDI_PLATFORM_HOST "rozavudi.com" CACHE STRING "The platform host (account API, documents, site)")
set(ROZAVUDI_GAME_WEB_HOST "rarodaruruz.com" CACHE STRING "Web host of the browser game Rarod Aruruz")
set(ROZAVUDI_CODE_HOST "github.com" CACHE STRING "Code-hosting service host (release pages, downloads)")
set(ROZAVUDI_CODE_CONTENT_HOST "objects.githubusercontent.com" CACHE STRING "Content host of the code-hosting service")
set(ROZAVUDI_CODE_API_HOST "api.github.com" CACHE STRING "API host of the code-hosting service")
set(ROZAVUDI_OBJECT_STORAGE_HOST "rozavudi-downloads.s3.amazonaws.com" CACHE STRING "Object-storage host for game files")
set(ROZAVUDI_STUDIO_ORG "rozavudi" CACHE STRING "The studio's organisation name on the code-hosting service")
set(ROZAVUDI_TARGET_SYSTEM "linux" CACHE STRING "Rules of the system the launcher is built for: linux or macos")
set_property(CACHE ROZAVUDI_TARGET_SYSTEM PROPERTY STRINGS linux macos)

file(READ "${CMAKE_SOURCE_DIR}/config/keys/release-manifest.pub" _manifest_key)
string(STRIP "${_manifest_key}" _manifest_key)
set(ROZAVUDI_MANIFEST_PUBLIC_KEY "${_manifest_key}" CACHE STRING
    "Ed25519 public key (Base64) that verifies the signed release manifest")

# The self-updater key is the Base64 of the two-line minisign public-key file.
execute_process(COMMAND base64 -w0 "${CMAKE_SOURCE_DIR}/config/keys/updater.pub"
                OUTPUT_VARIABLE _updater_key OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ROZAVUDI_UPDATER_PUBLIC_KEY "${_updater_key}" CACHE STRING
    "minisign public key (Base64 of the two-line key file) that verifies self-update packages")

if(NOT ROZAVUDI_TARGET_SYSTEM MATCHES "^(linux|macos)$")
  message(FATAL_ERROR "ROZAVUDI_TARGET_SYSTEM must be linux or macos")
endif()

# Reverse-DNS identifier: rozavudi.com -> com.rozavudi.launcher
string(REPLACE "." ";" _host_parts "${ROZAVUDI_PLATFORM_HOST}")
list(REVERSE _host_parts)
list(JOIN _host_parts "." _reversed_host)
set(ROZAVUDI_IDENTIFIER "${_reversed_host}.launcher")

set(ROZAVUDI_VERSION "${PROJECT_VERSION}")
string(LENGTH "${ROZAVUDI_MANIFEST_PUBLIC_KEY}" _length)
math(EXPR ROZAVUDI_MANIFEST_PUBLIC_KEY_SIZE "${_length} + 1")
string(LENGTH "${ROZAVUDI_UPDATER_PUBLIC_KEY}" _length)
math(EXPR ROZAVUDI_UPDATER_PUBLIC_KEY_SIZE "${_length} + 1")
configure_file("${CMAKE_SOURCE_DIR}/config/build_config.hpp.in"
               "${CMAKE_BINARY_DIR}/generated/build_config.hpp" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/config/build_keys.cpp.in"
               "${CMAKE_BINARY_DIR}/generated/build_keys.cpp" @ONLY)

# The window icon, embedded as raw 32x32 RGBA pixels (config/icons/32x32.rgba, made by
# tools/make_icons.py together with the other icon files).
file(READ "${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba" _icon_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _icon_bytes "${_icon_hex}")
file(WRITE "${CMAKE_BINARY_DIR}/generated/window_icon.hpp.new"
     "// Generated from config/icons/32x32.rgba. Do not edit.\n#pragma once\n"
     "inline constexpr unsigned char window_icon_rgba[4096] = {${_icon_bytes}};\n")
configure_file("${CMAKE_BINARY_DIR}/generated/window_icon.hpp.new" "${CMAKE_BINARY_DIR}/generated/window_icon.hpp" COPYONLY)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/config/icons/32x32.rgba"
             "${CMAKE_SOURCE_DIR}/config/keys/release-manifest.pub" "${CMAKE_SOURCE_DIR}/config/keys/updater.pub")
