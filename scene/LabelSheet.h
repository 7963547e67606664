// The texts of a legend (its tick labels and title) drawn as one textured
// quad instead of one quad each: every text actor costs the rasteriser a
// draw and VTK a pipeline update of its image and of its rectangle, in
// every picture, though the texts change only with the legend's layout.
//
// The sheet holds VTK's own text images, as VTK rendered them, each at the
// window pixels its actor draws it on, with transparent texels between
// them, and is drawn by VTK's 2-D mapper and texture as a text actor is. A
// texel of alpha 0 leaves the pixel under it as it was, and texts that do
// not overlap are blended in any order with the same result, so the
// picture is the one the actors draw. It is made again whenever a text's
// image, rectangle or place changes.
//
// The texts are drawn as one only where that holds exactly: axis-aligned
// rectangles on whole pixels, each mapping its texels one to one onto
// pixels, sampled at the nearest texel, with the same property, and no two
// overlapping. Otherwise draw() declines and the caller draws them one by
// one as VTK does.
#pragma once

#include <vector>

#include <vtkSmartPointer.h>
#include <vtkType.h>

class vtkImageData;
class vtkPolyData;
class vtkTextActor;
class vtkTexturedActor2D;
class vtkViewport;
class vtkWindow;

class LabelSheet {
public:
  LabelSheet();
  ~LabelSheet();
  LabelSheet(const LabelSheet&) = delete;
  LabelSheet& operator=(const LabelSheet&) = delete;

  // Draws the visible texts (already brought up to date by their
  // RenderOpaqueGeometry) as one quad; false, drawing nothing, when they
  // cannot be drawn so exactly.
  bool draw(vtkViewport* viewport, const std::vector<vtkTextActor*>& texts);
  void releaseGraphicsResources(vtkWindow* window);

  // How many times the sheet was made (for the tests: a change of text
  // must make it again, an unchanged picture must not).
  int builds() const { return builds_; }

private:
  // Where a text's texels go: its image (as last modified), the block of
  // texels its rectangle shows, and the window pixel of the block's first
  // texel. What it was found from is kept, to know it again cheaply in the
  // next picture (finding a mapper's or a texture's input walks VTK's
  // pipeline).
  struct Piece {
    vtkTextActor* actor;
    vtkImageData* image;
    vtkPolyData* rectangle;
    vtkMTimeType imageTime, lookTime, sourceTime;
    int texel[2], size[2], pixel[2];
    int at[2]; // the actor's position
    bool operator==(const Piece& o) const;
  };
  bool place(vtkViewport* viewport, vtkTextActor* text, Piece& piece) const;
  bool placedAsBefore(vtkViewport* viewport, vtkTextActor* text, size_t index, Piece& piece) const;
  bool sameLook(vtkTextActor* a, vtkTextActor* b) const;
  void build(const std::vector<Piece>& pieces, vtkTextActor* model, const std::vector<vtkTextActor*>& texts);

  std::vector<Piece> built_;
  // The texts of the last sheet, kept so that the pieces' pointers stay
  // theirs (a text let go and a new one made at its address would look the
  // same).
  std::vector<vtkSmartPointer<vtkTextActor>> builtTexts_;
  vtkSmartPointer<vtkTexturedActor2D> actor_;
  vtkSmartPointer<vtkImageData> image_;
  int builds_ = 0;
};
