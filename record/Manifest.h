// What each movie in an output directory was made from, so that a run
// started again ("record --resume") records only what is missing or stale.
//
// The directory's manifest (.ondalume-manifest) holds one line per movie
// file: its size and SHA-256 (two movies of one run may well be of one
// size), and the program version, format, frame size and input
// files (names, sizes, modification times) it was made with. It is written
// whole after each movie, by the one process that hears of every movie
// (never by two workers at once), under a temporary name that is then
// renamed, so that a run killed at any moment leaves the old manifest or
// the new one. Runs that share an output directory take turns: each reads
// the manifest again under a lock on the directory before writing it.
#pragma once

#include "RecordJob.h"
#include "Recorder.h"

#include <map>
#include <string>
#include <vector>

// What a movie is made from and made as; bytes and checksum are its file's
// size and SHA-256.
struct MovieOrigin {
  std::string version, format, frameSize;
  std::vector<std::string> inputs; // NAME, SIZE, MTIME for each input file
  long long bytes = -1;
  std::string checksum;
  // Everything but the size: what a movie recorded now would be made from.
  bool sameMaking(const MovieOrigin& o) const
  {
    return version == o.version && format == o.format && frameSize == o.frameSize && inputs == o.inputs;
  }
};

struct DataSet;
struct RecordRequest;
struct RecordSettings;

// A movie recorded now from that data set (its inputs as the request
// found them) in the settings' format and size (bytes unknown).
MovieOrigin originNow(const DataSet& set, const RecordSettings& settings);

// The manifest of one output directory.
class Manifest {
public:
  static const char* const fileName;

  // Reads DIR's manifest; none, or one that cannot be read, is empty.
  explicit Manifest(const std::string& directory);

  // The movie file (e.g. part0-1.mpg) is there, whole and as written (its
  // size and SHA-256), made the way a movie recorded now would be.
  bool holds(const std::string& movieFile, const MovieOrigin& now) const;

  // The movie file was just written with that origin: its size and
  // SHA-256 are taken and the manifest written anew. Throws std::runtime_error when it
  // cannot be written.
  void add(const std::string& movieFile, MovieOrigin origin);

private:
  void load();
  void save() const;

  std::string directory;
  std::map<std::string, MovieOrigin> movies;
};

// The manifests of a request's output directories, and each data set's
// origin.
class ManifestBook {
public:
  explicit ManifestBook(const RecordRequest& request) : request(request) {}
  // The job's movie is there and up to date.
  bool holds(const RecordJob& job);
  // The job's movie was just written.
  void written(const RecordJob& job);

private:
  Manifest& manifestOf(const RecordJob& job);
  const MovieOrigin& originOf(const RecordJob& job);

  const RecordRequest& request;
  std::map<std::string, Manifest> manifests; // by output directory
  std::map<size_t, MovieOrigin> origins;     // by data set
};

// The jobs whose movie is not there up to date; those that are go into
// skipped.
std::vector<RecordJob> jobsLeft(const std::vector<RecordJob>& jobs, ManifestBook& book,
                                std::vector<RecordJob>& skipped);

// "skipped, already recorded: part0-1.mpg, /data/b: part3-2.mpg" (one line).
std::string skippedLine(const std::vector<RecordJob>& skipped, const MovieFormat& format);

// A recording's observer that also enters each movie written in the
// manifest of its directory, then tells the next observer.
class ManifestObserver : public RecordingObserver {
public:
  ManifestObserver(ManifestBook& book, std::string output, RecordingObserver& next)
    : book(book), output(std::move(output)), next(next)
  {
  }
  void sequenceStarted(const std::string& name) override { next.sequenceStarted(name); }
  void movieBegun(const std::string& fileName) override;
  void frameWritten() override { next.frameWritten(); }
  void movieEnded() override;
  void warning(const std::string& text) override { next.warning(text); }

private:
  ManifestBook& book;
  std::string output, movie;
  RecordingObserver& next;
};
