// Opening and reading the program's input files, one way for all of them:
// the volumes, the SW4 images, the border and the run file.
#pragma once

#include <cstddef>
#include <string>

#include <sys/types.h>

// A file open for reading, closed when this goes. The open never waits: a
// named pipe does not hang it (O_NONBLOCK), and a terminal does not become
// the process's own.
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

private:
  int descriptor = -1;
  int error = 0;
};

// Reads size bytes at offset, again when a signal interrupts: false, with
// error the system's reason, or endedEarly when the file ends first.
bool readAt(int fd, long long offset, void* into, size_t size, std::string& error,
            const char* endedEarly = "the file ends first");

// What a file that is not a regular file is, for the message refusing it:
// "a directory", "a named pipe (FIFO)", ...
std::string kindOf(mode_t mode);
