# The window layer draws with cairo (FreeType and fontconfig for text) and
# writes pictures with libpng. Fonts come from the layer's own fontconfig
# file, so that pictures of windows look the same on every machine.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_DRAW REQUIRED IMPORTED_TARGET cairo cairo-ft fontconfig freetype2 libpng)
target_link_libraries(kadu_platform PRIVATE PkgConfig::KW_DRAW)
target_include_directories(kadu_platform PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_definitions(kadu_platform PRIVATE
  KADU_FONTCONFIG_FILE="${CMAKE_CURRENT_SOURCE_DIR}/gdi/fonts.conf")
