# Every third-party package is found here, once.

# Debian's VTK configuration pulls in its MPI-enabled modules, whose targets
# name MPI::MPI_C; find MPI's C part first so that those targets resolve.
find_package(MPI COMPONENTS C QUIET)

find_package(VTK 9.1 REQUIRED COMPONENTS
  CommonCore CommonDataModel CommonExecutionModel CommonTransforms
  IOImage IOLegacy IOMovie
  ImagingCore
  FiltersCore FiltersGeometry FiltersModeling FiltersSources
  RenderingCore RenderingOpenGL2 RenderingAnnotation RenderingFreeType
  RenderingUI InteractionStyle
  GUISupportQt)

find_package(Qt5 5.15 REQUIRED COMPONENTS Widgets Test)

find_package(PkgConfig REQUIRED)
pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET libavcodec libavformat libswscale libavutil)

find_package(GTest REQUIRED)
find_package(Threads REQUIRED)
