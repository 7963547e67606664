// Compiled into each program: with the definitions vtk_module_autoinit sets
// on the program, including this header registers the implementations of
// VTK's rendering classes (OpenGL, FreeType text, the X interactor, the
// interactor styles) before main runs.
#include <vtkRenderingCoreModule.h>
