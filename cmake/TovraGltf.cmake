# The optional glTF model library tovra::gltf (include/tovra/gltf/, source/gltf/), built where
# Debian's libtinygltf-dev is installed. The core library does not depend on it.
find_package(TinyGLTF QUIET)
if(NOT TinyGLTF_FOUND)
    message(STATUS "tovra::gltf not built: libtinygltf-dev (TinyGLTF) not found")
    return()
endif()

add_library(tovra-gltf ${PROJECT_SOURCE_DIR}/source/gltf/Model.cpp
    ${PROJECT_SOURCE_DIR}/include/tovra/gltf/Model.hpp)
add_library(tovra::gltf ALIAS tovra-gltf)
target_link_libraries(tovra-gltf PUBLIC tovra::tovra PRIVATE TinyGLTF::TinyGLTF)
target_compile_options(tovra-gltf PRIVATE ${TOVRA_WARNINGS})
set_target_properties(tovra-gltf PROPERTIES
    EXPORT_NAME gltf
    OUTPUT_NAME tovra-gltf
    POSITION_INDEPENDENT_CODE ON
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})

# Installed beside the core (Development component) with an export set of its own, which
# tovraConfig.cmake includes, finding TinyGLTF first, when it is there.
install(TARGETS tovra-gltf EXPORT tovraGltfTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/include/tovra/gltf/Model.hpp
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tovra/gltf COMPONENT Development)
install(EXPORT tovraGltfTargets NAMESPACE tovra:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/tovra
    COMPONENT Development)
file(RELATIVE_PATH TOVRA_PC_TO_PREFIX
    ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/cmake/tovra-gltf.pc.in
    ${PROJECT_BINARY_DIR}/tovra-gltf.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/tovra-gltf.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT Development)
