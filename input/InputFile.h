// Opening and reading the program's input files, one way for all of them:
// the volumes, the SW4 images, the NetCDF and HDF5 files, the border and
// the run file.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

// What a file that is not a regular file is, for the message refusing it:
// "a directory", "a named pipe (FIFO)", ...
std::string kindOf(mode_t mode);

// A file open for reading, closed when this goes. The open never waits: a
// named pipe does not hang it (O_NONBLOCK), and a terminal does not become
// the process's own. What it opened is known at once: a regular file (a
// link to one included) and its size, or what else it is.
class InputFile {
public:
  explicit InputFile(const std::string& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool isOpen() const { return descriptor >= 0; }
  int fd() const { return descriptor; }
  // errno of an open that failed.
  int openError() const { return error; }
  // Open, and a regular file: the only kind of file read as an input.
  bool isRegular() const { return regular; }
  // Its size in bytes when it is regular.
  long long size() const { return bytes; }
  // What an open file is when it is not regular: "a directory", ...
  std::string kind() const { return kindOf(mode); }
  // Why it is not read, after the file's name: "" when it is open and
  // regular; "cannot open: No such file or directory"; "a named pipe
  // (FIFO), not a regular file".
  std::string problem() const;
  // InputError "path: problem" unless it is open and regular.
  void requireRegular() const;

private:
  std::string path;
  int descriptor = -1;
  int error = 0;
  bool regular = false;
  long long bytes = 0;
  mode_t mode = 0;
};

// The size of path when it is a regular file (or a link to one), opened as
// InputFile opens it; InputError naming it otherwise. Called before a
// library that opens files its own way (NetCDF, HDF5) is handed the path:
// its open of a named pipe would wait for a writer for ever.
long long regularInputSize(const std::string& path);

// Reads size bytes at offset, again when a signal interrupts: false, with
// error the system's reason, or endedEarly when the file ends first.
bool readAt(int fd, long long offset, void* into, size_t size, std::string& error,
            const char* endedEarly = "the file ends first");
