#include "Sequences.h"

#include "Recording.h"
#include "Scene.h"

const std::vector<SequenceInfo>& allSequences()
{
  static const std::vector<SequenceInfo> table = {
    {"prev", "Prev. Video", recordStateOverview, {{"part0-1.mpg", 30}, {"part0-2.mpg", 80}, {"part0-3.mpg", 30}}},
    {"prev2", "Prev. Video 2", recordBasinLocation, {{"part1-1.mpg", 45}}},
    {"basin", "Basin Video", recordBasinRotation, {{"part2-1.mpg", 91}}},
    {"speed", "Speed Video", recordSurfaceSpeed, {{"part3-1.mpg", 75}, {"part3-2.mpg", 60}}},
    {"depth", "Modification 1", recordDepthSweep,
     {{"part4-1.mpg", 50}, {"part4-2.mpg", 50}, {"part4-3.mpg", 49}, {"part4-4.mpg", 51}}},
    {"speed2", "Speed Video 2", recordSurfaceSpeedContinued,
     {{"part5-1.mpg", 90}, {"part5-2.mpg", 75}, {"part5-3.mpg", 30}}},
    {"prerotation", "Pre-rotation V.", recordPreRotation, {{"part6-1.mpg", 66}, {"part6-2.mpg", 30}}},
    {"zoomin", "Zoom-in Video", recordZoomIn, {{"part7-1.mpg", 76}, {"part7-2.mpg", 41}}},
    {"zoomtime", "Zoom+time V.", recordZoomAndTime, {{"part8-3.mpg", 90}, {"part8-4.mpg", 60}}},
  };
  return table;
}

const SequenceInfo* findSequence(const std::string& name)
{
  for (const SequenceInfo& sequence : allSequences())
    if (sequence.name == name)
      return &sequence;
  return nullptr;
}

std::vector<const SequenceInfo*> doAllSequences()
{
  std::vector<const SequenceInfo*> list;
  for (const char* name : {"prev", "basin", "speed", "depth", "speed2", "prerotation", "zoomin", "zoomtime"})
    list.push_back(findSequence(name));
  return list;
}

void runSequence(const SequenceInfo& sequence)
{
  try {
    sequence.run();
  } catch (...) {
    abandonMovie();
    throw;
  }
}

void doAll()
{
  recordStateOverview();
  recordBasinRotation();
  recordSurfaceSpeed();
  recordDepthSweep();
  recordSurfaceSpeedContinued();
  recordPreRotation();
  recordZoomIn();
  recordZoomAndTime();
}

double captionAngle(int degrees)
{
  return double(degrees) * 6.28 / 360;
}

std::array<vtkActor*, 5> fiveActors()
{
  Scene& s = theScene();
  return {s.basinActor, s.surfaceActor, s.sectionActor, s.volumeOutlineActor, s.sectionOutlineActor};
}

void scaleFiveActors(double factor)
{
  for (vtkActor* actor : fiveActors())
    actor->SetScale(factor, factor, factor);
}

void setBandViewport()
{
  theScene().mainRenderer->SetViewport(0, 0.2, 1, 0.9);
}
