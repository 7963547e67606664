/*
 * Gives the texture class its New() through VTK's object factory.
 */
#include "vtkOndalumeSheetTexture.h"

#include <vtkObjectFactory.h>

vtkStandardNewMacro(vtkOndalumeSheetTexture);
