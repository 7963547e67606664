// A file written whole or not at all. Its content goes to a fresh temporary
// file beside it (the same directory, so that the last rename stays on one
// file system), which takes the file's name only once it is complete: a
// reader never sees half a file, and a failed write leaves the file of an
// earlier run as it was. Temporaries are remembered for the signal handlers
// (TemporaryFiles.h) until they are renamed or removed.
#pragma once

#include <cstddef>
#include <string>
#include <system_error>
#include <vector>

class FileReplacement {
public:
  // Makes the temporary file, empty, with the permissions a new file gets:
  // "<target>.PID@HOST.XXXXXX.partial", naming the process that writes it. When that fails, temporary() is empty and
  // error() says why.
  explicit FileReplacement(std::string target);
  // Removes the temporary file unless it has replaced the target.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  const std::string& target() const { return target_; }
  const std::string& temporary() const { return temporary_; }
  // Why making the temporary or the rename failed; empty otherwise.
  std::error_code error() const { return error_; }

  // Writes the bytes into the temporary, whole. False when there is no
  // temporary or a write fails: error() then holds the system's reason
  // (a full disk, a file size limit).
  bool write(const void* data, size_t size);

  // Renames the temporary onto the target. False when there is no
  // temporary or the rename fails: error() then holds the reason, and the
  // temporary is removed.
  bool commit();
  // Removes the temporary now.
  void discard();

private:
  std::string target_, temporary_;
  std::error_code error_;
};

// Removes the temporaries left in the directory by processes of this host
// that are gone (killed, say, before they could clean up); returns their
// paths. Temporaries of other hosts (a shared file system) and of live
// processes are left alone, as are files of other names.
std::vector<std::string> removeStaleTemporaries(const std::string& directory);

// Removes the temporaries in the directory that the process pid of this
// host made: a worker killed between making its movie's file and naming it
// to the process that shares out the work. Returns their paths.
std::vector<std::string> removeTemporariesOf(const std::string& directory, int pid);
