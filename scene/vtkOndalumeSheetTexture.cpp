#include "vtkOndalumeSheetTexture.h"

#include <vtkDataArray.h>
#include <vtkImageData.h>
#include <vtkObjectFactory.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkPointData.h>
#include <vtkRenderer.h>
#include <vtkTextureObject.h>
#include <vtkUnsignedCharArray.h>
#include <vtk_glew.h>

vtkStandardNewMacro(vtkOndalumeSheetTexture);

// Only the texels changed since the texture was made, and they are RGBA
// bytes of the texture's own size, which VTK would upload unchanged into
// new storage of the same format: they go into the storage there is.
bool vtkOndalumeSheetTexture::RewriteTexels(vtkRenderer* renderer)
{
  vtkTextureObject* texture = this->TextureObject;
  auto* window = vtkOpenGLRenderWindow::SafeDownCast(renderer->GetRenderWindow());
  if (this->ExternalTextureObject || !texture || !texture->GetHandle() || !window ||
      window != this->RenderWindow.GetPointer() || window->GetContextCreationTime() > this->LoadTime ||
      this->GetMTime() > this->LoadTime || this->IsDepthTexture || this->CubeMap || this->Mipmap ||
      this->UseSRGBColorSpace || this->LookupTable || this->ColorMode == VTK_COLOR_MODE_MAP_SCALARS ||
      this->GetNumberOfInputPorts() != 1)
    return false;
  vtkImageData* input = this->GetInput();
  if (!input || input->GetMTime() <= this->LoadTime)
    return false;
  auto* texels = vtkUnsignedCharArray::SafeDownCast(this->GetInputArrayToProcess(0, input));
  const int* dims = input->GetDimensions();
  if (!texels || texels->GetNumberOfComponents() != 4 || input->GetPointData()->GetScalars() != texels ||
      dims[2] != 1 || texels->GetNumberOfTuples() != vtkIdType(dims[0]) * dims[1] ||
      texture->GetWidth() != unsigned(dims[0]) || texture->GetHeight() != unsigned(dims[1]) ||
      texture->GetComponents() != 4 || texture->GetVTKDataType() != VTK_UNSIGNED_CHAR ||
      texture->GetTarget() != GL_TEXTURE_2D)
    return false;
  texture->Activate();
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, dims[0], dims[1], GL_RGBA, GL_UNSIGNED_BYTE, texels->GetPointer(0));
  this->LoadTime.Modified();
  ++this->RewriteCount;
  return true;
}

void vtkOndalumeSheetTexture::Load(vtkRenderer* renderer)
{
  this->RewriteTexels(renderer);
  // With nothing else changed, what VTK's texture does with the texture it
  // has: activates it, and sets the blending it asks for.
  this->Superclass::Load(renderer);
}
