#include "Sequences.h"

#include "Recording.h"
#include "Scene.h"

const std::vector<SequenceInfo>& allSequences()
{
  static const std::vector<SequenceInfo> table = {
    {"prev", "Prev. Video", recordStateOverview,
     {{"part0-1.mpg", 30, 1}, {"part0-2.mpg", 80, 80}, {"part0-3.mpg", 30, 30}}, true},
    {"prev2", "Prev. Video 2", recordBasinLocation, {{"part1-1.mpg", 45, 45}}, false},
    {"basin", "Basin Video", recordBasinRotation, {{"part2-1.mpg", 91, 91}}, true},
    {"speed", "Speed Video", recordSurfaceSpeed, {{"part3-1.mpg", 75, 5}, {"part3-2.mpg", 60, 4}}, true},
    {"depth", "Modification 1", recordDepthSweep,
     {{"part4-1.mpg", 50, 50}, {"part4-2.mpg", 50, 50}, {"part4-3.mpg", 49, 49}, {"part4-4.mpg", 51, 51}}, true},
    {"speed2", "Speed Video 2", recordSurfaceSpeedContinued,
     {{"part5-1.mpg", 90, 6}, {"part5-2.mpg", 75, 5}, {"part5-3.mpg", 30, 2}}, true},
    {"prerotation", "Pre-rotation V.", recordPreRotation, {{"part6-1.mpg", 66, 66}, {"part6-2.mpg", 30, 15}}, true},
    {"zoomin", "Zoom-in Video", recordZoomIn, {{"part7-1.mpg", 76, 76}, {"part7-2.mpg", 41, 41}}, true},
    {"zoomtime", "Zoom+time V.", recordZoomAndTime, {{"part8-3.mpg", 90, 12}, {"part8-4.mpg", 60, 8}}, true},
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
  for (const SequenceInfo& sequence : allSequences())
    if (sequence.inDoAll)
      list.push_back(&sequence);
  return list;
}

std::vector<MovieOfSequence> doAllMovies()
{
  std::vector<MovieOfSequence> list;
  for (const SequenceInfo* sequence : doAllSequences())
    for (const MovieFile& movie : sequence->movies)
      list.push_back({sequence, &movie});
  return list;
}

MovieOfSequence findMovie(const std::string& name)
{
  const std::string file = name.size() > 4 && name.compare(name.size() - 4, 4, ".mpg") == 0 ? name : name + ".mpg";
  for (const SequenceInfo& sequence : allSequences())
    for (const MovieFile& movie : sequence.movies)
      if (movie.name == file)
        return {&sequence, &movie};
  return {nullptr, nullptr};
}

MovieOfSequence findMovieOfFile(const std::string& fileName)
{
  for (const MovieFormat& format : movieFormats())
    for (const SequenceInfo& sequence : allSequences())
      for (const MovieFile& movie : sequence.movies)
        if (movieFileName(movie.name, format) == fileName)
          return {&sequence, &movie};
  return {nullptr, nullptr};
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
  for (const SequenceInfo* sequence : doAllSequences())
    sequence->run();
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
