#include "Sequences.h"

#include "Recording.h"
#include "Scene.h"

const std::vector<SequenceInfo>& allSequences()
{
  static const std::vector<SequenceInfo> table = {
    {"prev", "Prev. Video", {1007, 60, 5}, recordStateOverview,
     {{"part0-1.mpg", 30, 1}, {"part0-2.mpg", 80, 80}, {"part0-3.mpg", 30, 30}}, true},
    {"prev2", "Prev. Video 2", {1010, 60, 20}, recordBasinLocation, {{"part1-1.mpg", 45, 45}}, false},
    {"basin", "Basin Video", {1000, 60, 40}, recordBasinRotation, {{"part2-1.mpg", 91, 91}}, true},
    {"speed", "Speed Video", {1003, 60, 55}, recordSurfaceSpeed,
     {{"part3-1.mpg", 75, 5}, {"part3-2.mpg", 60, 4}}, true},
    {"depth", "Modification 1", {1006, 60, 75}, recordDepthSweep,
     {{"part4-1.mpg", 50, 50}, {"part4-2.mpg", 50, 50}, {"part4-3.mpg", 49, 49}, {"part4-4.mpg", 51, 51}}, true},
    {"speed2", "Speed Video 2", {1008, 60, 90}, recordSurfaceSpeedContinued,
     {{"part5-1.mpg", 90, 6}, {"part5-2.mpg", 75, 5}, {"part5-3.mpg", 30, 2}}, true},
    {"prerotation", "Pre-rotation V.", {1004, 60, 110}, recordPreRotation,
     {{"part6-1.mpg", 66, 66}, {"part6-2.mpg", 30, 15}}, true},
    {"zoomin", "Zoom-in Video", {1002, 60, 125}, recordZoomIn, {{"part7-1.mpg", 76, 76}, {"part7-2.mpg", 41, 41}}, true},
    {"zoomtime", "Zoom+time V.", {1005, 60, 140}, recordZoomAndTime,
     {{"part8-3.mpg", 90, 12}, {"part8-4.mpg", 60, 8}}, true},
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
  return findMovieOfFile(name);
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

void runSequence(Scene& s, const SequenceInfo& sequence)
{
  try {
    sequence.run(s);
  } catch (...) {
    abandonMovie(s);
    throw;
  }
}

void doAll(Scene& s)
{
  for (const SequenceInfo* sequence : doAllSequences())
    sequence->run(s);
}

double captionAngle(int degrees)
{
  return double(degrees) * 6.28 / 360;
}

std::array<vtkActor*, 5> fiveActors(Scene& s)
{
  return {s.basinActor, s.surfaceActor, s.sectionActor, s.volumeOutlineActor, s.sectionOutlineActor};
}

void scaleFiveActors(Scene& s, double factor)
{
  for (vtkActor* actor : fiveActors(s))
    actor->SetScale(factor, factor, factor);
}

void setBandViewport(Scene& s)
{
  s.mainRenderer->SetViewport(0, 0.2, 1, 0.9);
}
