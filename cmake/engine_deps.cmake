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
  PkgConfig::STB ${CMAKE_DL_LIBS}
  # The GL backend's objects come with the engine, and so do the libraries they call.
  INTERFACE $<LINK_ONLY:OpenGL::OpenGL> $<LINK_ONLY:OpenGL::EGL>)
target_link_libraries(yingling_gl_backend PRIVATE PkgConfig::SDL2 OpenGL::OpenGL OpenGL::EGL)
