// A fresh scene on the demo data, with movies going to a directory of the
// test's own; helpers to check what a sequence left behind.
#pragma once

#include "BuiltInRun.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "TestSupport.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <vtkActor.h>

class SequenceFixture : public ::testing::Test {
protected:
  void SetUp() override;

  // The scene the test works on, fresh on the demo data.
  Scene& scene() const { return *scene_; }
  // Builds a fresh one in its place.
  void rebuildScene();

  // Runs a sequence by its command-line name and checks that it wrote
  // exactly its movie files with their frame counts.
  void record(const std::string& name);

  std::string movie(const std::string& fileName) const { return dir + "/" + fileName; }
  std::vector<testing_support::Picture> frames(const std::string& fileName) const;

  std::string dir;
  ScenePtr scene_;
};

// A turn about an actor's own axis: 'x', 'y' or 'z' and degrees.
struct Turn {
  char axis;
  double degrees;
};

// An actor's orientation angles, to compare with later.
std::array<double, 3> orientationOf(vtkActor* actor);

// The actor's orientation equals the given turns made from start.
void expectTurned(vtkActor* actor, const std::array<double, 3>& start, const std::vector<Turn>& turns,
                  const char* what);

// Red entries of the time bar, as [first, last] runs.
std::vector<std::pair<int, int>> redRuns(Scene& s);

bool inRenderer(Scene& s, vtkProp* prop);

// Consecutive frames whose similarity (PSNR) is at least the bound.
bool sameView(const testing_support::Picture& a, const testing_support::Picture& b, double bound = 40);

// Pixels of a picture's region that are not black.
int litPixels(const testing_support::Picture& p, int x0, int y0, int x1, int y1);

// What a picture of the scene depends on, one fact per line, numbers in full
// precision: cameras (with clipping ranges), actor matrices and opacities,
// title, captions, the time bar's entries, slice extents, the props of
// each renderer, viewports and the speed file named.
std::vector<std::string> sceneState(Scene& s);
