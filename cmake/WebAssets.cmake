# The web interface: built by Vite into web/dist, then compressed with Brotli into one table that
# is linked into the executable (desktop/asset_table.hpp declares it).

find_program(NPM_EXECUTABLE npm REQUIRED)

set(WEB_DIR "${CMAKE_SOURCE_DIR}/web")
set(WEB_DIST "${WEB_DIR}/dist")
# index.html is named on its own: in a recursive glob it would also match web/dist/index.html,
# the build's own output.
file(GLOB_RECURSE _web_sources CONFIGURE_DEPENDS "${WEB_DIR}/src/*" "${WEB_DIR}/public/*")
list(APPEND _web_sources "${WEB_DIR}/index.html")
set(_web_stamp "${CMAKE_BINARY_DIR}/web-dist.stamp")

# The npm packages, installed again only when the lock file's content changes: the script keeps
# its hash in this stamp and leaves the stamp alone when there is nothing to install, so a lock
# file that was merely touched rebuilds nothing (Ninja checks custom commands' outputs again).
set(_web_modules_stamp "${WEB_DIR}/node_modules/.installed-lock.sha256")
add_custom_command(
  OUTPUT "${_web_modules_stamp}"
  COMMAND "${CMAKE_SOURCE_DIR}/scripts/install-web-packages.sh"
  DEPENDS "${WEB_DIR}/package-lock.json" "${CMAKE_SOURCE_DIR}/scripts/install-web-packages.sh"
  COMMENT "Installing the web interface's npm packages"
  VERBATIM)

# The page builds its addresses on the same hosts as the native side; a change of either setting
# rebuilds it.
set(_web_hosts "${CMAKE_BINARY_DIR}/generated/web-hosts.txt")
file(CONFIGURE OUTPUT "${_web_hosts}" CONTENT "${ROZAVUDI_PLATFORM_HOST}\n${ROZAVUDI_GAME_WEB_HOST}\n")

add_custom_command(
  OUTPUT "${_web_stamp}"
  COMMAND "${CMAKE_COMMAND}" -E env "ROZAVUDI_PLATFORM_HOST=${ROZAVUDI_PLATFORM_HOST}"
          "ROZAVUDI_GAME_WEB_HOST=${ROZAVUDI_GAME_WEB_HOST}" "${NPM_EXECUTABLE}" run --silent build
  COMMAND "${CMAKE_COMMAND}" -E touch "${_web_stamp}"
  WORKING_DIRECTORY "${WEB_DIR}"
  DEPENDS ${_web_sources} "${_web_modules_stamp}" "${_web_hosts}" "${WEB_DIR}/package.json" "${WEB_DIR}/vite.config.js"
  COMMENT "Building the web interface with Vite"
  VERBATIM)

add_executable(embed_web_assets "${CMAKE_SOURCE_DIR}/tools/embed_web_assets.cpp")
target_link_libraries(embed_web_assets PRIVATE PkgConfig::BROTLI PkgConfig::SODIUM)

set(_assets_cpp "${CMAKE_BINARY_DIR}/generated/web_assets.cpp")
add_custom_command(
  OUTPUT "${_assets_cpp}"
  COMMAND embed_web_assets "${WEB_DIST}" "${_assets_cpp}" "${CMAKE_BINARY_DIR}/generated/web-assets"
  DEPENDS "${_web_stamp}" embed_web_assets
  COMMENT "Embedding the web interface"
  VERBATIM)

add_library(rozavudi_web_assets STATIC "${_assets_cpp}")
target_include_directories(rozavudi_web_assets PRIVATE "${CMAKE_SOURCE_DIR}/src")
