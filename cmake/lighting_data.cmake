# The area light's lookup tables (assets/area_light_lut.bin, made by tools/ltcfit) become constant data of
# yingling_lighting: an assembler file pulls the bytes in with .incbin, so the program never reads the file
# and the repository holds one binary instead of a generated source table.
enable_language(ASM)
set(YINGLING_LUT_FILE ${CMAKE_SOURCE_DIR}/assets/area_light_lut.bin)
set(YINGLING_LUT_BYTES 638976)
file(SIZE ${YINGLING_LUT_FILE} lut_bytes)
if(NOT lut_bytes EQUAL YINGLING_LUT_BYTES)
  message(FATAL_ERROR "${YINGLING_LUT_FILE} has ${lut_bytes} bytes instead of ${YINGLING_LUT_BYTES}; "
                      "regenerate it with tools/ltcfit")
endif()
# A new file means a new size check, and new bytes mean a new object.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${YINGLING_LUT_FILE})
set(lut_source ${CMAKE_BINARY_DIR}/generated/area_light_lut.S)
configure_file(${CMAKE_CURRENT_LIST_DIR}/area_light_lut.S.in ${lut_source} @ONLY)
set_source_files_properties(${lut_source} PROPERTIES OBJECT_DEPENDS ${YINGLING_LUT_FILE})
target_sources(yingling_lighting PRIVATE ${lut_source})
