// ondalume-bench: records "Do all" on a dataset and prints where the time
// goes, per sequence and in total, beside the floors it cannot beat: the
// pictures drawn alone, a plain read() of the volumes it needed, and the
// ffmpeg program encoding the same frames. A run that cannot make every
// movie records those it can, as "Do all" makes them; another dataset may
// record the same ones, to be compared with it.
#include "BasinSurface.h"
#include "BenchLayouts.h"
#include "BusyLoop.h"
#include "ChildProcess.h"
#include "FrameSize.h"
#include "Grid.h"
#include "RunDescription.h"
#include "ImageRows.h"
#include "PeakMemory.h"
#include "Memory.h"
#include "MovieNeeds.h"
#include "RecordPlan.h"
#include "RunFile.h"
#include "vtkOndalumeMovieWriter.h"
#include "OndalumeConfig.h"
#include "Options.h"
#include "PrivateDisplay.h"
#include "Recording.h"
#include "Scene.h"
#include "Sequences.h"
#include "UsableMachine.h"
#include "UserRecording.h"
#include "vtkOndalumeVolumeFileReader.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include <vtkCallbackCommand.h>
#include <vtkCommand.h>
#include <vtkImageData.h>
#include <vtkTrivialProducer.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

double since(Clock::time_point start)
{
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double contourSeconds = 0;
Clock::time_point contourStart;

void contourEvent(vtkObject*, unsigned long event, void*, void*)
{
  if (event == vtkCommand::StartEvent)
    contourStart = Clock::now();
  else
    contourSeconds += since(contourStart);
}

// Counts the frames written and, given a path, keeps each one, top-down,
// for the ffmpeg comparison.
class FrameDump : public RecordingObserver {
public:
  explicit FrameDump(const std::string& path = "") : out(path.empty() ? nullptr : std::fopen(path.c_str(), "wb")) {}
  ~FrameDump() override
  {
    if (out)
      std::fclose(out);
  }
  void frameWritten() override
  {
    const auto start = Clock::now();
    vtkImageData* image = recorder->grabber->GetOutput();
    int dims[3];
    image->GetDimensions(dims);
    width = dims[0];
    height = dims[1];
    const auto* data = static_cast<const uint8_t*>(image->GetScalarPointer());
    topDown.resize(size_t(dims[0]) * dims[1] * 3);
    copyRowsFlipped(data, topDown.data(), size_t(dims[0]) * 3, dims[1]);
    if (out)
      std::fwrite(topDown.data(), 1, topDown.size(), out);
    ++frames;
    seconds += since(start);
  }
  Recorder* recorder = nullptr; // whose grabber the frames are read from
  std::FILE* out;
  std::vector<uint8_t> topDown; // the frame's rows, top first
  int frames = 0, width = 0, height = 0;
  double seconds = 0;
};

struct Figures {
  double wall = 0, render = 0, floor = 0, reading = 0, contour = 0, grab = 0, encode = 0, dump = 0;
  double readBack = 0; // the probe's second read of each captured picture
  double encodeProcessor = 0; // the encoder threads' processor time
  long long renders = 0, frames = 0, rss = 0;
};

Figures snapshot(const FrameDump& dump)
{
  Figures f;
  const RenderCounters r = dump.recorder->counters;
  f.render = r.seconds;
  f.floor = r.floorSeconds;
  f.readBack = r.readBackSeconds;
  f.renders = r.renders;
  f.reading = vtkOndalumeVolumeFileReader::SecondsReading();
  f.contour = contourSeconds;
  f.grab = vtkOndalumeMovieWriter::GrabSeconds();
  f.encode = vtkOndalumeMovieWriter::EncodeSeconds();
  f.encodeProcessor = vtkOndalumeMovieWriter::EncodeProcessorSeconds();
  f.dump = dump.seconds;
  f.frames = dump.frames;
  return f;
}

Figures difference(const Figures& a, const Figures& b, double wall, long long rss)
{
  Figures d;
  // The probe's second draws and the frame dump are the benchmark's own
  // work: taken out of the wall time.
  d.floor = b.floor - a.floor;
  d.readBack = b.readBack - a.readBack;
  d.dump = b.dump - a.dump;
  d.wall = wall - d.floor - d.readBack - d.dump;
  d.reading = b.reading - a.reading;
  d.contour = b.contour - a.contour;
  d.render = (b.render - a.render) - d.reading - d.contour;
  d.grab = b.grab - a.grab;
  d.encode = b.encode - a.encode;
  d.encodeProcessor = b.encodeProcessor - a.encodeProcessor;
  d.renders = b.renders - a.renders;
  d.frames = b.frames - a.frames;
  d.rss = rss;
  return d;
}

void printRow(const std::string& name, const Figures& f)
{
  const double other = f.wall - f.render - f.reading - f.contour - f.grab;
  // The floor per picture: what one picture of the sequence costs to draw.
  const double perPicture = f.renders > 0 ? f.floor * 1000 / f.renders : 0;
  std::printf("%-12s %7.2f %7.2f %6.1f %6lld %6lld %8.2f %8.2f %8.2f %8.2f %8.2f %8.2f %7.0f\n", name.c_str(), f.wall,
              f.floor, perPicture, f.renders, f.frames, f.reading, f.contour, f.render, f.grab, f.encode, other,
              f.rss / 1048576.0);
}

// A plain read() and byte swap of each volume the run read, through one
// buffer that is reused: a volume's size up to 64 MiB (a model's volume may
// be larger than the memory the recording takes).
double rawReadSeconds(const std::vector<std::string>& files, size_t volumeBytes)
{
  const size_t bufferBytes = std::min(volumeBytes, size_t(64) << 20);
  std::vector<uint32_t> buffer(bufferBytes / 4, 1);
  double seconds = 0;
  for (const std::string& file : files) {
    const auto start = Clock::now();
    const int fd = ::open(file.c_str(), O_RDONLY);
    size_t done = 0;
    char* into = reinterpret_cast<char*>(buffer.data());
    while (fd >= 0 && done < volumeBytes) {
      const size_t piece = std::min(bufferBytes, volumeBytes - done);
      size_t got = 0;
      while (got < piece) {
        const ssize_t n = ::read(fd, into + got, piece - got);
        if (n <= 0)
          break;
        got += size_t(n);
      }
      for (size_t w = 0; w < got / 4; ++w)
        buffer[w] = __builtin_bswap32(buffer[w]);
      done += got;
      if (got < piece)
        break;
    }
    if (fd >= 0)
      ::close(fd);
    seconds += since(start);
  }
  return seconds;
}

// A plain pread() and byte swap of each plane the sheets read from their
// files, of each file the plane is read from: a layer's bytes in one read,
// a wall's rows read whole 128 KB at a time (its value lies on nearly
// every page), or a wall of wide rows one value a row.
double rawPlaneSeconds(const std::vector<vtkOndalumeSheetReader::PlaneRead>& planes, const RunDescription& run)
{
  const long long nx = run.samples[0], ny = run.samples[1], nz = run.samples[2];
  std::vector<uint32_t> buffer, rows;
  double seconds = 0;
  for (const auto& plane : planes) {
    const VolumeLayout& layout = plane.source.layout;
    const long long point = (long long)layout.valuesPerPoint * layout.valueBytes;
    const long long values = layout.valuesOffset(nx * ny * nz, plane.source.volume);
    const long long rowBytes = nx * point;
    const long long bytes = plane.axis == 2 ? nx * ny * point : ny * nz * 4;
    buffer.resize(size_t(bytes / 4 + 1), 1);
    for (size_t c = 0; c < plane.source.filesRead(); ++c) {
      const auto start = Clock::now();
      const int fd = ::open(plane.source.files[c].c_str(), O_RDONLY);
      if (fd < 0)
        continue;
      char* into = reinterpret_cast<char*>(buffer.data());
      if (plane.axis == 2) {
        if (::pread(fd, into, size_t(bytes), off_t(values + plane.index * bytes)) < 0)
          std::perror(plane.source.files[c].c_str());
      } else if (rowBytes <= (16LL << 10)) {
        const long long perChunk = std::max(1LL, (128LL << 10) / rowBytes);
        rows.resize(size_t(perChunk * rowBytes / 4 + 1));
        for (long long row = 0; row < ny * nz; row += perChunk) {
          const long long count = std::min(perChunk, ny * nz - row);
          if (::pread(fd, rows.data(), size_t(count * rowBytes), off_t(values + row * rowBytes)) < 0)
            break;
          for (long long r = 0; r < count; ++r)
            std::memcpy(into + (row + r) * 4, reinterpret_cast<char*>(rows.data()) + r * rowBytes + plane.index * point,
                        4);
        }
      } else {
        for (long long row = 0; row < ny * nz; ++row)
          if (::pread(fd, into + row * 4, 4, off_t(values + (row * nx + plane.index) * point)) < 0)
            break;
      }
      ::close(fd);
      for (uint32_t& w : buffer)
        w = __builtin_bswap32(w);
      seconds += since(start);
    }
  }
  return seconds;
}

double runSeconds(const std::vector<std::string>& argv)
{
  const auto start = Clock::now();
  ChildOptions options;
  options.argv = argv;
  return ChildProcess(options).wait().status == 0 ? since(start) : -1;
}

// The ffmpeg program encoding the dumped frames as our writer does, with
// the format's settings, into base plus the format's extension.
std::vector<std::string> ffmpegEncoding(const MovieFormat& format, const std::string& frames, int width, int height,
                                        const std::string& base)
{
  const EncoderSettings& settings = format.settings;
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                                   std::to_string(width) + "x" + std::to_string(height), "-r", "25", "-i", frames,
                                   "-c:v", format.encoder, "-g", std::to_string(settings.keyFrameInterval),
                                   "-threads", std::to_string(encoderThreads(format, width, height))};
  const auto add = [&argv](const std::string& option, const std::string& value) {
    argv.push_back(option);
    argv.push_back(value);
  };
  if (settings.quantiser > 0)
    add("-q:v", std::to_string(settings.quantiser));
  if (settings.bFrames >= 0)
    add("-bf", std::to_string(settings.bFrames));
  if (settings.bitRate >= 0)
    add("-b:v", std::to_string(settings.bitRate));
  for (const auto& [key, value] : settings.options)
    add("-" + key, value);
  for (const auto& [key, value] : format.muxerOptions)
    add("-" + key, value);
  add("-f", format.muxer);
  argv.push_back(base + format.extension);
  return argv;
}

// Our writer on the dumped frames, from reading the file to the finished
// movie: the same work as the ffmpeg command it is compared with.
double ownEncodeSeconds(const MovieFormat& format, const std::string& frames, int width, int height,
                        const std::string& movie)
{
  const auto start = Clock::now();
  auto image = Ptr<vtkImageData>::New();
  image->SetDimensions(width, height, 1);
  image->AllocateScalars(VTK_UNSIGNED_CHAR, 3);
  auto producer = Ptr<vtkTrivialProducer>::New();
  producer->SetOutput(image);
  auto writer = Ptr<vtkOndalumeMovieWriter>::New();
  writer->SetInputConnection(producer->GetOutputPort());
  writer->SetFileName(movie.c_str());
  writer->SetFormat(format);
  writer->Start();
  std::FILE* in = std::fopen(frames.c_str(), "rb");
  // Large reads, as the ffmpeg program's raw-video input makes; frames are
  // then taken from the buffer.
  std::vector<char> stdioBuffer(size_t(8) << 20);
  if (in)
    std::setvbuf(in, stdioBuffer.data(), _IOFBF, stdioBuffer.size());
  const size_t row = size_t(width) * 3;
  auto* pixels = static_cast<uint8_t*>(image->GetScalarPointer());
  std::vector<uint8_t> frame(row * height);
  while (in && std::fread(frame.data(), 1, frame.size(), in) == frame.size()) {
    copyRowsFlipped(frame.data(), pixels, row, height);
    image->Modified();
    writer->Write();
  }
  if (in)
    std::fclose(in);
  writer->End();
  return writer->GetError() ? -1 : since(start);
}

// Median time of drawing one busy picture (basin, sheet, legends) in an
// on-screen window and in an off-screen one.
void compareRenderModes(const std::string& dataDirectory, const FrameSize& frame)
{
  for (bool offScreen : {false, true}) {
    RenderSurface surface;
    surface.createWindow = [offScreen] {
      auto window = Ptr<vtkRenderWindow>::New();
      window->SetOffScreenRendering(offScreen);
      return window;
    };
    surface.createInteractor = [] { return Ptr<vtkRenderWindowInteractor>::New(); };
    const ScenePtr scene = buildScene(dataDirectory, surface, frame);
    Scene& s = *scene;
    s.speedReader->SetSource(s.timeStepSource(50));
    for (vtkProp* prop : {static_cast<vtkProp*>(s.basinActor), static_cast<vtkProp*>(s.surfaceActor),
                          static_cast<vtkProp*>(s.speedBar), static_cast<vtkProp*>(s.timeBar)})
      s.mainRenderer->AddViewProp(prop);
    s.renderWindow->Render();
    std::vector<double> times;
    for (int i = 0; i < 15; ++i) {
      const auto start = Clock::now();
      s.renderWindow->Render();
      times.push_back(since(start) * 1000);
    }
    std::sort(times.begin(), times.end());
    std::printf("render %-10s median %6.1f ms  (min %.1f, max %.1f, 15 renders of %d x %d)\n",
                offScreen ? "off-screen" : "on-screen", times[7], times.front(), times.back(), frame.width,
                frame.height);
  }
}

struct Arguments {
  std::string data = ONDALUME_DEFAULT_DATA_DIR;
  std::string work = "bench-results/work";
  std::string results;
  std::string moviesOf; // the run whose movies are recorded, "" for the data's
  std::vector<std::string> sizes;
  bool renderModes = false;
  bool layouts = false;
  std::string program;       // the ondalume program timed as a user runs it
  std::vector<int> jobs;     // --jobs N timed beside the default, each
  int rounds = 5;            // of those recordings, the best kept
  std::string format = defaultMovieFormat().name;
  int busy = 0;              // busy loops beside each size's measurement
};

// The benchmark's options, in the order --help shows them.
void declareOptions(CLI::App& app, Arguments& args)
{
  options::setUp(app, "Records \"Do all\" into WORK/movies and prints time per sequence and the floors.",
                 {"ondalume-bench [--data DIR] [--work DIR] [--results FILE] [--size WxH[,WxH...]]",
                  "ondalume-bench [--data DIR] --render-modes", "ondalume-bench [--work DIR] --layouts"});
  app.set_version_flag("--version", "ondalume-bench " ONDALUME_VERSION, "show the version and exit")
    ->group("Information");
  app.add_option("--data", args.data, "read the simulation files from DIR (default: " ONDALUME_DEFAULT_DATA_DIR ")")
    ->type_name("DIR")
    ->check(options::existingDirectory("data directory", "--data names the directory of the simulation files"))
    ->group("Input");
  app.add_option("--work", args.work, "record into DIR/movies, dump frames into DIR (default: bench-results/work)")
    ->type_name("DIR")
    ->group("Output");
  app.add_option("--results", args.results, "write the raw figures into FILE, tab-separated")->type_name("FILE")->group("Output");
  app.add_option("--movies-of", args.moviesOf,
                 "record only the movies of \"Do all\" that the run in DIR can make, as \"Do all\" makes them "
                 "(default: those the data's run can make, every one for a run that saves the volume)")
    ->type_name("DIR")
    ->check(options::existingDirectory("run directory", "--movies-of names the directory of a run"))
    ->group("Measurements");
  app.add_option("--size", args.sizes,
                 "draw the pictures WxH pixels (default 768x624); with several sizes \"Do all\" is measured at "
                 "each in turn, into WORK/WxH and FILE-WxH.tsv, and the wall times compared")
    ->type_name("WxH[,WxH...]")
    ->delimiter(',')
    ->group("Measurements");
  app.add_option("--format", args.format,
                 "write the movies as " + movieFormatNames() + " (default: " + defaultMovieFormat().name +
                   "), the encoder comparison and the program's recordings too")
    ->type_name("NAME")
    ->group("Measurements");
  app.add_option("--busy", args.busy,
                 "run N processes of a busy loop beside each size's measurement, its recordings and floors, as "
                 "`yes > /dev/null &` would; stopped after (default 0)")
    ->type_name("N")
    ->check(CLI::Range(0, 256).description(""))
    ->group("Measurements");
  app.add_option("--program", args.program,
                 "time FILE's \"record all\" as a user runs it, without --jobs and with --jobs 1 (default: the "
                 "ondalume program built beside this one)")
    ->type_name("FILE")
    ->group("Measurements");
  app.add_option("--jobs", args.jobs, "also time \"record --jobs N all\" for each N, the best beside the default")
    ->type_name("N[,N...]")
    ->delimiter(',')
    ->check(CLI::Range(1, 64).description(""))
    ->group("Measurements");
  app.add_option("--rounds", args.rounds, "time the program's recordings in N rounds, the best of each kept (default 5)")
    ->type_name("N")
    ->check(CLI::Range(1, 100).description(""))
    ->group("Measurements");
  app.add_flag("--render-modes", args.renderModes, "only time on-screen against off-screen rendering")
    ->group("Measurements");
  app.add_flag("--layouts", args.layouts,
               "only time reading the demo world in each file layout (written under WORK/layouts) against a plain "
               "read of the same bytes")
    ->group("Measurements");
  app.footer("\nExamples:\n"
             "  ondalume-bench --data data/demo --results bench-results/today.txt\n"
             "  ondalume-bench --size 768x624,1920x1080\n"
             "  ondalume-bench --size 768x624,1920x1080 --format mp4 --busy 1\n"
             "  taskset -c 0,1 ondalume-bench --jobs 2,3,4\n"
             "  ondalume-bench --render-modes\n"
             "  ondalume-bench --layouts --work /scratch/bench\n");
}

struct Row {
  std::string name;
  Figures figures;
};

// What the recording read: the volumes read whole and the planes read
// alone, over every scene of the plan.
struct Reads {
  std::vector<std::string> volumes;
  std::vector<vtkOndalumeSheetReader::PlaneRead> planes;
  void add(const Scene& s)
  {
    for (const auto* files : {&s.meshReader->FilesRead(), &s.speedReader->FilesRead()})
      volumes.insert(volumes.end(), files->begin(), files->end());
    for (const auto* read : {&s.surfaceReader->PlanesRead(), &s.sectionReader->PlanesRead()})
      planes.insert(planes.end(), read->begin(), read->end());
  }
};

// The bound of the wall time at one size: the floor, the reading back,
// the reading and the contour, and the encoder's processor time shared
// over the cores.
struct WallBound {
  double wall = 0, counted = 0, encoderProcessor = 0;
  unsigned cores = 1;
  double encoderShare() const { return encoderProcessor / cores; }
  double ratio() const { return wall / (counted + encoderShare()); }
  bool holds() const { return ratio() <= 1.25; }
};

// One size's measurement: the rows (a sequence's each time it is played),
// the total last, and the bound.
struct SizeFigures {
  std::vector<Row> rows;
  WallBound bound;
};

// The plan at one frame size: the timed recording, the floors, and the
// table.
SizeFigures benchAtSize(const std::string& dataDirectory, const std::string& work, const std::string& results,
                        const FrameSize& frame, const RecordPlan& plan, const MovieFormat& format,
                        const Arguments& args)
{
  std::printf("\"Do all\" at %s", frameSizeText(frame).c_str());
  if (format != defaultMovieFormat())
    std::printf(", %s", format.name.c_str());
  if (args.busy > 0)
    std::printf(", beside %d busy loop%s", args.busy, args.busy == 1 ? "" : "s");
  std::printf("\n");
  // Busy from the timed recording to the last of the program's: every
  // figure of this size is measured beside them.
  BusyLoop busy(args.busy);
  fs::create_directories(work + "/movies");
  double startSeconds = 0;
  const auto sceneFor = [&](const RecordRun& run, bool timed) {
    const auto startup = Clock::now();
    ScenePtr scene = buildScene(dataDirectory, offScreenSurface(), frame);
    if (timed)
      startSeconds += since(startup);
    scene->recorder->setMovieDirectory(work + "/movies");
    scene->recorder->format = format;
    if (run.select)
      scene->recorder->writeOnly(run.written, run.handOvers, run.liveAtStart);
    return scene;
  };

  // The recording is timed on its own, in a fresh process, as a user
  // runs it. The floors are measured in a second recording on a scene
  // built afresh: there each picture is drawn again right after it is
  // drawn (and read back again where captured), and every frame is kept
  // for the encoder comparison, work that would otherwise crowd the first
  // recording's threads. Each run of the plan starts from a fresh scene,
  // as the record command's do.
  auto recordAll = [&](FrameDump& dump, bool floorProbe, Reads* reads, RunDescription* runRead) {
    std::vector<Row> rows;
    for (const RecordRun& run : plan.runs) {
      ScenePtr scene = sceneFor(run, !floorProbe);
      Scene& s = *scene;
      auto contourObserver = Ptr<vtkCallbackCommand>::New();
      contourObserver->SetCallback(contourEvent);
      s.basinContour->AddObserver(vtkCommand::StartEvent, contourObserver);
      s.basinContour->AddObserver(vtkCommand::EndEvent, contourObserver);
      s.recorder->floorProbe = floorProbe;
      dump.recorder = s.recorder.get();
      s.recorder->observer = &dump;
      for (const SequenceInfo* sequence : run.sequences) {
        resetPeakMemory();
        const Figures before = snapshot(dump);
        const auto start = Clock::now();
        runSequence(s, *sequence);
        const double wall = since(start);
        rows.push_back({sequence->name, difference(before, snapshot(dump), wall, peakResidentBytes())});
      }
      s.recorder->observer = nullptr;
      s.recorder->floorProbe = false;
      if (reads)
        reads->add(s);
      if (runRead)
        *runRead = s.run;
    }
    return rows;
  };
  FrameDump counter;
  Reads reads;
  RunDescription run;
  std::vector<Row> rows = recordAll(counter, false, &reads, &run);
  const std::vector<std::string>& volumes = reads.volumes;
  const std::vector<vtkOndalumeSheetReader::PlaneRead>& planes = reads.planes;

  std::printf("drawing each picture again, for the floor ...\n");
  FrameDump dump(work + "/frames.rgb");
  const std::vector<Row> floors = recordAll(dump, true, nullptr, nullptr);
  std::fflush(dump.out);

  std::printf("%-12s %7s %7s %6s %6s %6s %8s %8s %8s %8s %8s %8s %7s\n", "sequence", "wall", "floor", "ms/pic",
              "render", "frames", "reading", "contour", "drawing", "grab", "encode*", "other", "rss MiB");
  Figures total;
  long long peak = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    Figures& row = rows[i].figures;
    row.floor = floors[i].figures.floor;
    row.readBack = floors[i].figures.readBack;
    printRow(rows[i].name, row);
    peak = std::max(peak, row.rss);
    total.wall += row.wall;
    total.floor += row.floor;
    total.readBack += row.readBack;
    total.renders += row.renders;
    total.frames += row.frames;
    total.reading += row.reading;
    total.contour += row.contour;
    total.render += row.render;
    total.grab += row.grab;
    total.encode += row.encode;
    total.encodeProcessor += row.encodeProcessor;
  }
  total.rss = peak;
  printRow("total", total);
  std::printf("(* encoding runs on threads of its own beside the drawing; start-up took %.2f s)\n\n", startSeconds);

  // Floors.
  const std::set<std::string> distinctVolumes(volumes.begin(), volumes.end());
  const double rawVolumes = rawReadSeconds(volumes, size_t(run.volumeBytes()));
  const double rawPlanes = rawPlaneSeconds(planes, run);
  const double raw = rawVolumes + rawPlanes;
  const double ffmpeg =
    runSeconds(ffmpegEncoding(format, work + "/frames.rgb", dump.width, dump.height, work + "/ffmpeg"));
  const double own = ownEncodeSeconds(format, work + "/frames.rgb", dump.width, dump.height,
                                      work + "/own" + format.extension);
  fs::remove(work + "/frames.rgb");

  const double ffmpegRate = ffmpeg > 0 ? total.frames / ffmpeg : 0;
  const double ownRate = own > 0 ? total.frames / own : 0;
  // Reading a volume again before another one was named is a wasted read.
  int rereads = 0;
  for (size_t i = 1; i < volumes.size(); ++i)
    rereads += volumes[i] == volumes[i - 1];

  int layers = 0;
  for (const auto& plane : planes)
    layers += plane.axis == 2;
  std::printf("volumes read whole: %zu (%zu files); planes read alone: %zu layers, %zu walls;\n"
              "%.2f s of processor time; plain read() + byte swap of the same: %.2f s (%.2f s the volumes,\n"
              "%.2f s the planes)\n",
              volumes.size(), distinctVolumes.size(), size_t(layers), planes.size() - size_t(layers), total.reading,
              raw, rawVolumes, rawPlanes);
  if (const int cells = meshSlabCells(run, frame); cells > 0)
    std::printf("the mesh read in slabs of %d layers of cells, %.0f MiB held at once\n", cells,
                meshReadBytes(run, frame) / 1048576.0);
  else
    std::printf("the mesh read whole, %.0f MiB\n", meshReadBytes(run, frame) / 1048576.0);
  std::printf("encoding the %lld frames: ours %.1f frames/s, ffmpeg program %.1f frames/s\n", total.frames,
              ownRate, ffmpegRate);
  std::printf("\n");
  auto verdict = [](bool ok) { return ok ? "ok" : "OVER"; };
  // The encoder runs beside the drawing, on threads of its own: its
  // processor time hides behind the drawing only on the cores the drawing
  // leaves free. Each captured picture is read back from the window, and
  // the files are read and the basin made, none of which the drawing
  // alone counts. So the recording's wall time is bound by the floor, the
  // reading back, the reading and the contour, and the encoder's share of
  // the cores: beyond 25 % more is hidden work.
  // The cores this process may use (taskset), not the machine's.
  WallBound bound;
  bound.wall = total.wall;
  bound.counted = total.floor + total.readBack + total.reading + total.contour;
  bound.encoderProcessor = total.encodeProcessor;
  bound.cores = unsigned(std::max(1, usableMachine().cores));
  const unsigned cores = bound.cores;
  const double encoderShare = bound.encoderShare();
  const double wallRatio = bound.ratio();
  const double readRatio = raw > 0 ? total.reading / raw : 0;
  const double encodeRatio = ffmpegRate > 0 ? ownRate / ffmpegRate : 0;
  std::printf("do-all wall %.2f s, render floor %.2f s, the captured pictures read back %.2f s, reading %.2f s,\n"
              "contour %.2f s, encoder processor time %.2f s on %u cores (%.2f s a core). The encoder runs beside\n"
              "the drawing, so the wall time is bound by the floor, the reading back, the reading and the contour,\n"
              "and the encoder's share of the cores: more than 25 %% beyond that is hidden work\n",
              total.wall, total.floor, total.readBack, total.reading, total.contour, total.encodeProcessor, cores,
              encoderShare);
  std::printf("ratio  do-all wall / render floor      %5.2f  (the floor alone, for comparison)\n",
              total.wall / total.floor);
  std::printf("ratio  wall/(floor+reads+enc/cores)    %5.2f  (bound 1.25)  %s\n", wallRatio,
              verdict(wallRatio <= 1.25));
  std::printf("ratio  reading / plain read            %5.2f  (bound 1.50)  %s\n", readRatio,
              verdict(readRatio <= 1.5));
  std::printf("ratio  volumes read again in a step    %5d  (bound 0)     %s\n", rereads,
              verdict(rereads == 0));
  std::printf("ratio  encoding rate / ffmpeg program  %5.2f  (bound 0.90)  %s\n", encodeRatio,
              verdict(encodeRatio >= 0.9));
  std::printf("ratio  peak RSS GiB                    %5.2f  (bound 1.00)  %s\n", peak / 1073741824.0,
              verdict(peak <= 1073741824LL));

  // What a user gets: the program's own recording, its workers chosen.
  UserRecording user;
  if (!args.program.empty()) {
    std::printf("\n");
    user = timeUserRecording(args.program, dataDirectory, work, frame, format, args.jobs, args.rounds);
    printUserRecording(user);
  }
  busy.stop();

  rows.push_back({"total", total});
  if (!results.empty()) {
    std::ofstream out(results);
    out << "sequence\twall\tfloor\trenders\tframes\treading\tcontour\tdrawing\tgrab\tencode\trss\treadback\n";
    for (const auto& [name, f] : rows)
      out << name << '\t' << f.wall << '\t' << f.floor << '\t' << f.renders << '\t' << f.frames << '\t'
          << f.reading << '\t' << f.contour << '\t' << f.render << '\t' << f.grab << '\t' << f.encode << '\t'
          << f.rss << '\t' << f.readBack << '\n';
    out << "plain-read\t" << raw << "\nffmpeg-encode\t" << ffmpeg << "\nown-encode\t" << own << '\n';
    out << "encoder-processor\t" << total.encodeProcessor << "\ncores\t" << cores << '\n';
    out << "bound-ratio\t" << bound.ratio() << "\nbusy-loops\t" << args.busy << "\nformat\t" << format.name
        << '\n';
    if (!args.program.empty()) {
      out << "default-wall\t" << user.defaultWall << "\njobs-1-wall\t" << user.oneWall << "\ndefault-peak\t"
          << user.defaultPeakBytes << '\n';
      for (const UserRecording::Jobs& j : user.others)
        if (j.jobs != 1)
          out << "jobs-" << j.jobs << "-wall\t" << j.wall << '\n';
    }
  }
  return {rows, bound};
}

// The movies of "Do all" that the run in moviesOf can make, as the record
// command plans them ("all" when it makes every one), said when some are
// left out; the data's run must make them all.
RecordPlan planFor(const std::string& dataDirectory, const std::string& moviesOf)
{
  const RunDescription source = loadRun(fs::absolute(moviesOf).string());
  std::vector<std::string> leftOut;
  const std::vector<std::string> words = wordsForRun({"all"}, source, leftOut);
  if (!leftOut.empty()) {
    std::printf("the movies of \"Do all\" that the run in %s makes; left out:\n", moviesOf.c_str());
    for (const std::string& line : leftOut)
      std::printf("  %s\n", line.c_str());
  }
  std::vector<std::string> unused;
  wordsForRun(words, loadRun(dataDirectory), unused); // throws when the data's run cannot make one
  return planRecording(words);
}

// Each size's bound side by side: what it is made of, the wall time, and
// whether the wall stays within it.
void printBounds(const std::vector<FrameSize>& frames, const std::vector<WallBound>& bounds,
                 const MovieFormat& format, int busy)
{
  std::printf("\nthe bound at each size, %s, %s: wall <= 1.25 x (floor + reads + encoder processor time / cores)\n",
              format.name.c_str(), busy > 0 ? ("beside " + std::to_string(busy) + " busy loops").c_str() : "quiet");
  const auto line = [&](const char* name, auto value) {
    std::printf("%-22s", name);
    for (const WallBound& b : bounds)
      value(b);
    std::printf("\n");
  };
  line("", [&, k = size_t(0)](const WallBound&) mutable { std::printf(" %12s", frameSizeText(frames[k++]).c_str()); });
  line("floor + reads s", [](const WallBound& b) { std::printf(" %12.2f", b.counted); });
  line("encoder processor s", [](const WallBound& b) { std::printf(" %12.2f", b.encoderProcessor); });
  line("  / cores", [](const WallBound& b) { std::printf(" %9.2f /%2u", b.encoderShare(), b.cores); });
  line("bound s", [](const WallBound& b) { std::printf(" %12.2f", 1.25 * (b.counted + b.encoderShare())); });
  line("wall s", [](const WallBound& b) { std::printf(" %12.2f", b.wall); });
  line("wall / (floor+...)", [](const WallBound& b) { std::printf(" %7.2f %4s", b.ratio(), b.holds() ? "ok" : "OVER"); });
}

// FILE.tsv -> FILE-1920x1080.tsv.
std::string withSize(const std::string& path, const FrameSize& frame)
{
  const fs::path p(path);
  return (p.parent_path() / (p.stem().string() + "-" + frameSizeText(frame) + p.extension().string())).string();
}

} // namespace

int main(int argc, char** argv)
{
  keepFreedMemoryForReuse();
  CLI::App app{"", "ondalume-bench"};
  Arguments args;
  declareOptions(app, args);
  if (const std::optional<int> status = options::parse(app, argc, argv))
    return *status;
  const MovieFormat* chosen = nullptr;
  try {
    chosen = &parseMovieFormat(args.format);
  } catch (const std::invalid_argument& e) {
    return options::reportUsageError("ondalume-bench", "--format: " + std::string(e.what()));
  }
  const MovieFormat& format = *chosen;
  std::vector<FrameSize> frames;
  for (const std::string& text : args.sizes) {
    try {
      frames.push_back(parseFrameSize(text));
      checkFrameSize(frames.back(), format);
    } catch (const FrameSizeError& e) {
      return options::reportUsageError("ondalume-bench", "--size " + options::shownWord(text) + ": " + e.what());
    }
  }
  if (frames.empty())
    frames.push_back(defaultFrameSize);
  const std::string &data = args.data, &work = args.work, &results = args.results;
  if (args.layouts) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    return benchLayouts(args.work) ? 0 : 1;
  }
  if (args.renderModes) {
    ensureDisplay();
    compareRenderModes(fs::absolute(data).string(), frames.front());
    return 0;
  }
  setvbuf(stdout, nullptr, _IOLBF, 0);
  if (args.program.empty()) {
    // The program built beside this one: build/tools -> build/app.
    std::error_code error;
    const fs::path beside = fs::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "app/ondalume";
    if (!error && fs::exists(beside, error))
      args.program = beside.string();
    else
      std::printf("no ondalume program beside this one: \"Do all\" is not timed as a user runs it\n");
  }
  try {
    ensureDisplay();
    const std::string dataDirectory = fs::absolute(data).string();
    const RecordPlan plan = planFor(dataDirectory, args.moviesOf.empty() ? dataDirectory : args.moviesOf);
    if (frames.size() == 1) {
      benchAtSize(dataDirectory, work, results, frames.front(), plan, format, args);
      return 0;
    }
    std::vector<std::vector<Row>> tables;
    std::vector<WallBound> bounds;
    for (const FrameSize& frame : frames) {
      SizeFigures figures = benchAtSize(dataDirectory, work + "/" + frameSizeText(frame),
                                        results.empty() ? results : withSize(results, frame), frame, plan, format,
                                        args);
      tables.push_back(std::move(figures.rows));
      bounds.push_back(figures.bound);
      std::printf("\n");
    }
    // Wall times side by side, and each size's against the first.
    std::printf("%-12s", "wall s");
    for (const FrameSize& frame : frames)
      std::printf(" %10s", frameSizeText(frame).c_str());
    for (size_t k = 1; k < frames.size(); ++k)
      std::printf(" %10s", ("x" + std::to_string(k + 1)).c_str());
    std::printf("   (xN: size N / size 1)\n");
    for (size_t i = 0; i < tables.front().size(); ++i) {
      std::printf("%-12s", tables.front()[i].name.c_str());
      for (const auto& table : tables)
        std::printf(" %10.2f", table[i].figures.wall);
      for (size_t k = 1; k < tables.size(); ++k)
        std::printf(" %10.2f", tables[k][i].figures.wall / tables.front()[i].figures.wall);
      std::printf("\n");
    }
    printBounds(frames, bounds, format, args.busy);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ondalume-bench: %s\n", e.what());
    return 1;
  }
}
