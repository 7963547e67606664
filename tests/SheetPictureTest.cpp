// The speed sheet and wall as the movies show them: from above, turned over
// under the light, in the band with the wall, and moved down to a middle
// layer. Each picture is held against a reviewed baseline of the sheet
// drawn sample by sample, so a cheaper way of drawing must give the same
// colours, the same edges and the same shading.
#include "BuiltInRun.h"
#include "Scene.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <functional>
#include <gtest/gtest.h>

#include <vtkImageData.h>

using testing_support::Picture;

namespace {

// The surface sheet alone, seen from where the camera frames it.
void sheetFromAbove(Scene& s)
{
  s.mainRenderer->AddActor(s.surfaceActor);
  s.mainRenderer->ResetCamera();
}

// Turned as the pre-rotation turns it: the light falls on it at a slant
// and the far side shrinks in perspective.
void sheetTurned(Scene& s)
{
  sheetFromAbove(s);
  s.surfaceActor->RotateX(57);
  s.surfaceActor->RotateY(21);
  s.mainRenderer->ResetCameraClippingRange();
}

// The zoom-and-time view: the five actors turned over and enlarged, the
// wall in the middle of the volume, all in the band viewport; the title
// left above it from the first picture.
void wallAndSheetInTheBand(Scene& s)
{
  s.mainRenderer->RemoveActor(s.borderActor);
  s.mainRenderer->RemoveActor(s.titleActor);
  for (vtkProp* prop : {static_cast<vtkProp*>(s.sectionActor), static_cast<vtkProp*>(s.surfaceActor),
                        static_cast<vtkProp*>(s.sectionOutlineActor)})
    s.mainRenderer->AddViewProp(prop);
  for (vtkActor* actor : fiveActors(s)) {
    actor->RotateX(180);
    actor->RotateY(44);
  }
  s.mainRenderer->ResetCamera();
  setBandViewport(s);
  scaleFiveActors(s, 3.3);
  s.sectionSlice->SetExtent(300, 300, 0, gridLastY, 0, gridLastZ);
  s.mainRenderer->ResetCameraClippingRange();
}

// The depth sweep half way down.
void middleLayer(Scene& s)
{
  sheetFromAbove(s);
  s.surfaceSlice->SetExtent(0, gridLastX, 0, gridLastY, gridLastZ / 2, gridLastZ / 2);
}

TEST(SheetPictureTest, KeyPicturesMatchTheirBaselines)
{
  const struct {
    const char* baseline;
    int step;
    std::function<void(Scene&)> arrange;
  } cases[] = {
    {"sheet-above", 100, sheetFromAbove},
    {"sheet-turned", 100, sheetTurned},
    {"sheet-wall-band", 200, wallAndSheetInTheBand},
    {"depth-middle", 30, middleLayer},
  };
  for (const auto& c : cases) {
    const ScenePtr scene = buildScene(testing_support::demoDataDir());
    Scene& s = *scene;
    s.speedReader->SetFileName(s.timeStepFile(c.step).c_str());
    c.arrange(s);
    s.renderWindow->Render();
    const std::string mismatch = testing_support::compareWithBaseline(testing_support::grabWindow(s.renderWindow), c.baseline, 40);
    EXPECT_TRUE(mismatch.empty()) << mismatch;
  }
}

} // namespace
