# Every third-party package is found here, once.

# Debian's VTK configuration pulls in its MPI-enabled modules, whose targets
# name MPI::MPI_C; find MPI's C part first so that those targets resolve.
find_package(MPI COMPONENTS C QUIET)

find_package(VTK 9.1 REQUIRED COMPONENTS
  CommonCore CommonDataModel CommonExecutionModel CommonMath CommonMisc
  IOImage IOLegacy IOMovie IOXMLParser
  ImagingCore
  FiltersCore FiltersGeometry FiltersModeling FiltersSources
  RenderingCore RenderingOpenGL2 RenderingAnnotation RenderingFreeType
  RenderingUI InteractionStyle)

# The VTK modules that register implementations of the rendering classes
# (OpenGL, FreeType text, the X interactor and its style).
set(ONDALUME_VTK_IMPLEMENTATIONS
  VTK::RenderingOpenGL2 VTK::RenderingFreeType VTK::RenderingUI VTK::InteractionStyle)

# Every program (the tests too) registers them: vtk_module_autoinit's
# definitions take effect in a unit of the program itself that includes a
# RenderingCore header, VtkAutoInit.cpp.
function(ondalume_vtk_program target)
  target_link_libraries(${target} PRIVATE ${ONDALUME_VTK_IMPLEMENTATIONS})
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/VtkAutoInit.cpp)
  vtk_module_autoinit(TARGETS ${target} MODULES ${ONDALUME_VTK_IMPLEMENTATIONS})
endfunction()

find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libswscale libavutil)
# The slide deck is a zip archive.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# Places given by longitude and latitude, taken into the run's projection.
pkg_check_modules(PROJ REQUIRED IMPORTED_TARGET proj)

# The manifest's checksums of the movies.
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(X11 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(tomlplusplus 3 REQUIRED)
find_package(Threads REQUIRED)

# Simulation output that describes itself: NetCDF files and HDF5 files
# (the serial library, the one NetCDF itself is built on).
pkg_check_modules(NETCDF REQUIRED IMPORTED_TARGET netcdf)
pkg_check_modules(HDF5 REQUIRED IMPORTED_TARGET hdf5-serial)
# SeisSol's XDMF descriptions of its HDF5 or raw binary arrays.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
