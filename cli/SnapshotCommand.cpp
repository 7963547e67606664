#include "SnapshotCommand.h"

#include "Arguments.h"
#include "BuildScene.h"
#include "FileReplace.h"
#include "MovieNeeds.h"
#include "Options.h"
#include "OutputTarget.h"
#include "PeakMap.h"
#include "PrivateDisplay.h"
#include "Recording.h"
#include "SavedData.h"
#include "ShownText.h"

#include <cstdio>
#include <functional>
#include <string>

#include <vtkNew.h>
#include <vtkPNGWriter.h>
#include <vtkRenderWindow.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

namespace {

// The picture of a scene built for the command line's run: the scene is
// made at the frame size, draw (if any) puts the picture in its window,
// and the window is written as a PNG file. Written beside its name and
// renamed when whole: a failed write leaves the file of an earlier run as
// it was. A directory, device, fifo or socket of that name, or one of the
// run's files, is refused and left alone, since a rename onto it would
// remove it (or fail after the scene was built).
int writePicture(const Arguments& args, const char* command, const std::function<void(Scene&)>& draw,
                 const MovieFile* drawnAs = nullptr)
{
  const RecordSettings settings = settingsOf(args, false);
  checkColoursOption(args);
  DataSet set = resolveDataSet("", settings.dataDirectory, settings.runFile, "");
  applyColoursOption(args, set);
  // A picture drawn from what a movie draws needs what the movie needs.
  if (drawnAs)
    if (const std::string missing = missingFor(set.run.run, *drawnAs); !missing.empty())
      throw InputError(std::string("the ") + command + " cannot be drawn: it needs " + missing + "; the run saves " +
                       savedText(set.run.run));
  FileReplacement file(checkOutputTarget(args.picture, {"the picture", ".png", command}, inputPathsOf(set)));
  const auto fail = [&file] {
    throw OutputError(file.target() + ": cannot write the picture: " + file.error().message());
  };
  if (file.temporary().empty())
    fail();
  ensureDisplay();
  const ScenePtr scene = buildScene(set.run, offScreenSurface(), settings.frame);
  checkVolumeReads(*scene);
  if (draw)
    draw(*scene);
  const auto grabber = newPictureGrabber(renderWindowOf(*scene));
  // Encoded in memory, so that the file is written here, where a failed
  // write keeps the system's reason.
  vtkNew<vtkPNGWriter> png;
  png->SetInputConnection(grabber->GetOutputPort());
  png->WriteToMemoryOn();
  png->Write();
  vtkUnsignedCharArray* bytes = png->GetResult();
  if (png->GetErrorCode() || !bytes)
    throw OutputError(args.picture + ": cannot encode the picture");
  if (!file.write(bytes->GetPointer(0), size_t(bytes->GetNumberOfValues())) || !file.commit())
    fail();
  std::printf("%s\n", shownText(args.picture).c_str());
  return 0;
}

} // namespace

int snapshotCommand(const Arguments& args)
{
  if (args.picture.empty())
    throw options::UsageError("snapshot takes one file name, e.g. 'ondalume snapshot start.png'");
  return writePicture(args, "snapshot", nullptr);
}

// "map peak FILE.png": the peak speed at the surface over every saved step,
// with its legend, as the peak movie ends.
int mapCommand(const Arguments& args)
{
  if (args.mapName != "peak")
    throw options::UsageError("map draws 'peak', the peak speed at the surface: 'ondalume map peak FILE.png'" +
                              std::string(args.mapName.empty() ? "" : ", not '" + options::shownWord(args.mapName) + "'"));
  if (args.picture.empty())
    throw options::UsageError("map peak takes one file name, e.g. 'ondalume map peak pgv.png'");
  // The map is the one the peak movie ends on.
  return writePicture(args, "map", [](Scene& scene) { drawPeakMap(scene); }, findMovie("part9-1").movie);
}
