# Third-party libraries of the engine layer. They are private to yingling_engine: nothing
# outside src/engine/ sees their headers.
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

target_link_libraries(yingling_engine PRIVATE
  PkgConfig::SDL2 PkgConfig::IMGUI PkgConfig::BULLET PkgConfig::FREETYPE PkgConfig::FONTCONFIG
  PkgConfig::STB OpenGL::OpenGL OpenGL::EGL ${CMAKE_DL_LIBS})
