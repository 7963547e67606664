/*
 * Builds the axes cross near the left edge of the picture: three coloured arrows with letter
 * captions, gathered in one assembly and drawn by a renderer and a camera of their own.
 * buildAxesOverlay fills the axes members of the Scene and wraps cameraSync in a command.
 * cameraSync takes over the main camera's direction and view up but not its distance, so the cross
 * turns with the view and keeps its size under a zoom.
 */
#include "Scene.h"

#include <cmath>

#include <vtkProperty.h>
#include <vtkTextActor.h>

namespace {
struct Arrow {
  Ptr<vtkArrowSource> source;
  Ptr<vtkPolyDataMapper> mapper;
  Ptr<vtkActor> actor;
};

Arrow makeArrow(double r, double g, double b)
{
  Arrow arrow{Ptr<vtkArrowSource>::New(), Ptr<vtkPolyDataMapper>::New(), Ptr<vtkActor>::New()};
  arrow.mapper->SetInputConnection(arrow.source->GetOutputPort());
  arrow.actor->SetMapper(arrow.mapper);
  arrow.actor->GetProperty()->SetColor(r, g, b);
  return arrow;
}

Ptr<vtkCaptionActor2D> makeCaption(const char* text, double x, double y, double z, const Scene& s)
{
  auto caption = Ptr<vtkCaptionActor2D>::New();
  caption->SetCaption(text);
  caption->SetAttachmentPoint(x, y, z);
  caption->LeaderOff();
  caption->BorderOff();
  caption->SetPosition(0, 0);
  // The letter fits its box less a padding, and no smaller than the text
  // actor's least size: both in pixels, so both grow with the frame.
  caption->SetPadding(s.scaled(caption->GetPadding()));
  const int* least = caption->GetTextActor()->GetMinimumSize();
  caption->GetTextActor()->SetMinimumSize(s.scaled(least[0]), s.scaled(least[1]));
  return caption;
}
}

void buildAxesOverlay(Scene& s)
{
  Arrow x = makeArrow(1, 0, 0);
  s.xArrowSource = x.source;
  s.xArrowMapper = x.mapper;
  s.xArrowActor = x.actor;
  s.xCaption = makeCaption("X", 0.8, 0, 0, s);

  Arrow y = makeArrow(0, 1, 0);
  s.yArrowSource = y.source;
  s.yArrowMapper = y.mapper;
  s.yArrowActor = y.actor;
  // An arrow source points along +x from the origin; a quarter turn about z brings it to +y.
  s.yArrowActor->RotateZ(90);
  s.yCaption = makeCaption("Y", 0, 0.7, 0, s);

  Arrow z = makeArrow(0, 0, 0.8);
  s.zArrowSource = z.source;
  s.zArrowMapper = z.mapper;
  s.zArrowActor = z.actor;
  // About y it takes -90 degrees to bring +x to +z; +90 would point the arrow down -z.
  s.zArrowActor->RotateY(-90);
  s.zCaption = makeCaption("Z", 0, 0, 1, s);

  s.axesAssembly = Ptr<vtkPropAssembly>::New();
  s.axesAssembly->AddPart(s.xArrowActor);
  s.axesAssembly->AddPart(s.xCaption);
  s.axesAssembly->AddPart(s.yArrowActor);
  s.axesAssembly->AddPart(s.yCaption);
  s.axesAssembly->AddPart(s.zArrowActor);
  s.axesAssembly->AddPart(s.zCaption);

  s.axesCamera = Ptr<vtkCamera>::New();
  s.axesCamera->ParallelProjectionOn();

  s.axesRenderer = Ptr<vtkRenderer>::New();
  s.axesRenderer->InteractiveOff();
  s.axesRenderer->SetActiveCamera(s.axesCamera);
  s.axesRenderer->SetViewport(0, 0.8, s.widthFraction(0.15), 0.95);
  // Layer 1 is drawn over layer 0, so the render window needs at least two layers.
  s.axesRenderer->SetLayer(1);
  s.axesRenderer->AddActor(s.axesAssembly);
  s.axesRenderer->ResetCameraClippingRange();

  // Kept unattached: the sequences turn the arrows themselves.
  s.cameraSyncCommand = Ptr<vtkCallbackCommand>::New();
  s.cameraSyncCommand->SetCallback(cameraSync);
  // The command keeps this bare address: the Scene must neither move nor go away while the command
  // can still fire.
  s.cameraSyncCommand->SetClientData(&s);
}

void cameraSync(vtkObject*, unsigned long, void* clientData, void*)
{
  if (!clientData)
    return;
  Scene& s = *static_cast<Scene*>(clientData);
  vtkCamera* main = s.mainRenderer->GetActiveCamera();
  s.axesCamera->SetViewUp(main->GetViewUp());
  double d[3];
  main->GetDirectionOfProjection(d);
  double bounds[6];
  s.axesRenderer->ComputeVisiblePropBounds(bounds);
  // Fits the parallel scale and the distance to the cross, but also aims at the middle of its
  // bounds; hence the focal point is put back to the origin below.
  s.axesRenderer->ResetCamera(bounds);
  double p[3];
  s.axesCamera->GetPosition(p);
  const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  s.axesCamera->SetFocalPoint(0, 0, 0);
  // Back from the origin against the viewing direction: with r = 5 and d = (0, 0, -1) the camera
  // stands at (0, 0, 5).
  s.axesCamera->SetPosition(-r * d[0] / n, -r * d[1] / n, -r * d[2] / n);
  s.axesRenderer->ResetCameraClippingRange();
}
