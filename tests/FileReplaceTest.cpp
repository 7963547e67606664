// Files written whole or not at all: what a replacement leaves behind when
// it is committed, dropped or fails, where its temporary goes, and that a
// failed rename reports its own reason.
#include "FileReplace.h"
#include "TemporaryFiles.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>

namespace fs = std::filesystem;
using testing_support::bytesOf;
using testing_support::filesIn;
using testing_support::freshDirectory;

namespace {

// The stream is a temporary, so the text is flushed and the file closed before the function
// returns. Opening truncates, so nothing of a longer earlier file remains.
void writeText(const std::string& path, const std::string& text)
{
  std::ofstream(path, std::ios::binary) << text;
}

TEST(FileReplace, CommitDropAndFailure)
{
  struct Case {
    std::string name;
    std::function<void(const std::string& dir)> before; // what the directory holds at first
    bool commit;
    bool committed;         // what commit() returns
    // Compared by number alone, so errc{} stands for 0, the value of an error_code that holds no
    // error.
    std::errc error;        // error() afterwards; errc{} for none
    std::string target;     // the target's bytes afterwards
    std::vector<std::string> files;
  };
  const auto earlier = [](const std::string& dir) { writeText(dir + "/movie", "earlier"); };
  // A regular file cannot be renamed onto a directory, which makes commit() fail after the
  // temporary was made. The file inside shows whether the directory was left alone.
  const auto directory = [](const std::string& dir) {
    fs::create_directories(dir + "/movie");
    writeText(dir + "/movie/inside", "kept");
  };
  const Case cases[] = {
    {"replaces the earlier file", earlier, true, true, std::errc{}, "new", {"movie"}},
    {"makes a new file", [](const std::string&) {}, true, true, std::errc{}, "new", {"movie"}},
    {"dropped: the earlier file stays", earlier, false, false, std::errc{}, "earlier", {"movie"}},
    {"dropped: nothing new", [](const std::string&) {}, false, false, std::errc{}, "", {}},
    {"the rename fails onto a directory", directory, true, false, std::errc::is_a_directory, "", {"movie"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets its own directory, replace-0, replace-1 and so on, so one case's leftovers
    // cannot enter another's listing.
    const std::string dir = freshDirectory("replace-" + std::to_string(n++));
    c.before(dir);
    {
      // The inner scope ends the object's life before the directory is listed; a dropped
      // replacement must have removed its temporary by then.
      FileReplacement file(dir + "/movie");
      ASSERT_FALSE(file.temporary().empty()) << file.error().message();
      EXPECT_FALSE(file.error());
      writeText(file.temporary(), "new");
      if (c.commit) {
        EXPECT_EQ(file.commit(), c.committed);
      }
      EXPECT_EQ(file.error().value(), int(c.error)) << file.error().message();
      // Reads as "a commit implies an empty name"; rows without a commit pass whatever the name
      // is.
      EXPECT_TRUE(file.temporary().empty() || !c.commit) << "the temporary is gone after a commit, good or not";
    }
    EXPECT_EQ(filesIn(dir), c.files);
    // The directory row's target text is not compared; its inner file is checked instead. With no
    // movie at all, the row must expect "".
    if (fs::is_regular_file(dir + "/movie"))
      EXPECT_EQ(bytesOf(dir + "/movie"), c.target);
    else if (fs::is_directory(dir + "/movie"))
      EXPECT_EQ(bytesOf(dir + "/movie/inside"), "kept");
    else
      EXPECT_EQ(c.target, "");
  }
}

TEST(FileReplace, TheRenameErrorIsItsOwn)
{
  const std::string dir = freshDirectory("replace-reason");
  fs::create_directories(dir + "/page.html/inside");
  FileReplacement file(dir + "/page.html");
  ASSERT_FALSE(file.commit());
  // The clean-up after the failed rename succeeds; the reason must still be
  // the rename's.
  EXPECT_EQ(file.error().message(), std::make_error_code(std::errc::is_a_directory).message());
  // Guards the check above: the message must also differ from the one for no error.
  EXPECT_NE(file.error().message(), std::error_code().message());
}

TEST(FileReplace, MissingDirectory)
{
  const std::string dir = freshDirectory("replace-missing");
  // The parent directory does not exist, so no temporary can be made and the error is already set
  // after construction.
  FileReplacement file(dir + "/missing/movie");
  EXPECT_EQ(file.temporary(), "");
  EXPECT_EQ(file.error(), std::errc::no_such_file_or_directory);
  EXPECT_FALSE(file.commit());
  // The failed commit() must keep the first reason.
  EXPECT_EQ(file.error(), std::errc::no_such_file_or_directory);
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{});
}

// Bytes written into the temporary reach the target on commit; a write cut
// short by a file size limit reports the system's reason and leaves the
// target as it was.
TEST(FileReplace, WriteReportsTheSystemsReason)
{
  const std::string dir = freshDirectory("replace-write");
  writeText(dir + "/picture.png", "earlier");
  // 64 << 10 is 65536 bytes, sixteen times the 4096-byte limit set below, so the same buffer fits
  // at first and is cut short later.
  const std::string bytes(64 << 10, 'p');
  {
    FileReplacement file(dir + "/picture.png");
    ASSERT_TRUE(file.write(bytes.data(), bytes.size())) << file.error().message();
    ASSERT_TRUE(file.commit());
  }
  // A plain truth check keeps a mismatch from printing both 64 KiB strings.
  EXPECT_TRUE(bytesOf(dir + "/picture.png") == bytes);

  writeText(dir + "/picture.png", "earlier");
  rlimit before {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // By default SIGXFSZ ends the process; ignored, it lets the oversized write fail with EFBIG
  // instead.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = before;
  // Only the soft limit is lowered, because an unprivileged process could not raise a lowered hard
  // limit again.
  limited.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  // The results are kept outside the scope so that they are checked only after the limit and the
  // handler are restored.
  bool written = true;
  std::error_code error;
  {
    FileReplacement file(dir + "/picture.png");
    written = file.write(bytes.data(), bytes.size());
    error = file.error();
  }
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, std::errc::file_too_large) << error.message();
  EXPECT_EQ(bytesOf(dir + "/picture.png"), "earlier");
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"picture.png"}) << "the temporary is removed";

  FileReplacement missing(dir + "/missing/picture.png");
  EXPECT_FALSE(missing.write(bytes.data(), bytes.size()));
  EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);
}

TEST(FileReplace, TemporaryBesideTheTargetFreshAndWithTheUsualPermissions)
{
  const std::string dir = freshDirectory("replace-names");
  // Both replacements of one target are alive together, so their temporaries must not share a
  // name.
  FileReplacement first(dir + "/part0-1.mp4"), second(dir + "/part0-1.mp4");
  for (const FileReplacement* f : {&first, &second}) {
    const fs::path temporary = f->temporary();
    // A rename cannot cross file systems, so the temporary belongs in the target's own directory.
    EXPECT_EQ(temporary.parent_path(), fs::path(dir));
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(temporary.filename().string().rfind("part0-1.mp4.", 0), 0u) << temporary;
    EXPECT_EQ(temporary.extension(), ".partial");
  }
  EXPECT_NE(first.temporary(), second.temporary());
  EXPECT_EQ(filesIn(dir).size(), 2u);

  // umask can be read only by setting it, so it is put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ASSERT_TRUE(first.commit());
  struct stat info {};
  ASSERT_EQ(::stat((dir + "/part0-1.mp4").c_str(), &info), 0);
  // With a mask of 022 this expects 0644, as for an ordinarily created file.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

// The signal handlers remove temporaries still being written.
TEST(FileReplace, TemporariesAreRemovedOnASignal)
{
  const std::string dir = freshDirectory("replace-signal");
  writeText(dir + "/movie", "earlier");
  FileReplacement file(dir + "/movie");
  writeText(file.temporary(), "half");
  ASSERT_EQ(filesIn(dir).size(), 2u);
  // Called directly, with no signal raised, while the replacement is still alive and uncommitted.
  removeTemporaryFiles();
  EXPECT_EQ(filesIn(dir), std::vector<std::string>{"movie"});
  EXPECT_EQ(bytesOf(dir + "/movie"), "earlier");
}

// Temporaries left in a directory are removed by whose they are: those of
// processes gone, or of one process named, of this host alone, and no
// file of another name.
TEST(FileReplace, LeftTemporariesAreRemovedByTheirOwner)
{
  const std::string dir = freshDirectory("replace-leftovers");
  // This host's tag as the temporaries spell it, from one made here.
  std::string host;
  {
    FileReplacement probe(dir + "/probe");
    const std::string name = fs::path(probe.temporary()).filename().string();
    host = name.substr(name.find('@') + 1, name.size() - name.find('@') - 1 - std::string(".XXXXXX.partial").size());
  }
  // A process that is gone: a child, waited for.
  const pid_t gone = ::fork();
  if (gone == 0)
    ::_exit(0);
  ASSERT_GT(gone, 0);
  ::waitpid(gone, nullptr, 0);
  const std::string live = std::to_string(::getpid()), dead = std::to_string(gone);
  const struct {
    std::string name;
    bool stale;   // removed as left by a process gone
    bool ofDead;  // removed as the dead one's
  } files[] = {
    {"part0-1.mpg." + dead + "@" + host + ".Ab12Cd.partial", true, true},
    {".ondalume-manifest." + dead + "@" + host + ".x9Y8z7.partial", true, true},
    {"part0-1.mpg." + live + "@" + host + ".Ab12Cd.partial", false, false},
    {"part0-1.mpg." + dead + "@another-host.Ab12Cd.partial", false, false},
    // Another number (none runs by it): stale, not the dead one's.
    {"part0-1.mpg." + dead + "1@" + host + ".Ab12Cd.partial", ::kill(pid_t(std::stol(dead + "1")), 0) != 0, false},
    {"part0-1.mpg." + dead + "@" + host + ".Ab12Cd.mpg", false, false},
    {"notes.partial", false, false},
  };
  for (const bool byOwner : {true, false}) {
    SCOPED_TRACE(byOwner ? "of the dead process" : "of processes gone");
    for (const auto& f : files)
      writeText(dir + "/" + f.name, "x");
    std::vector<std::string> expected, kept;
    for (const auto& f : files)
      ((byOwner ? f.ofDead : f.stale) ? expected : kept).push_back(f.name);
    std::vector<std::string> removed = byOwner ? removeTemporariesOf(dir, gone) : removeStaleTemporaries(dir);
    for (std::string& path : removed)
      path = fs::path(path).filename().string();
    std::sort(removed.begin(), removed.end());
    std::sort(expected.begin(), expected.end());
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(removed, expected);
    EXPECT_EQ(filesIn(dir), kept);
    for (const std::string& name : kept)
      fs::remove(dir + "/" + name);
  }
}

} // namespace
