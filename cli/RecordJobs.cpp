#include "RecordJobs.h"

#include "PrivateDisplay.h"
#include "RecordPlan.h"
#include "Recording.h"
#include "Scene.h"
#include "TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A worker's report, one line per event on its pipe:
//   begin NAME / frame / end NAME / fail NAME MESSAGE
class PipeObserver : public RecordingObserver {
public:
  explicit PipeObserver(int fd) : fd(fd) {}
  void movieBegun(const std::string& fileName) override
  {
    current = fileName;
    send("begin " + fileName);
  }
  void frameWritten() override { send("frame"); }
  void movieEnded() override
  {
    done.insert(current);
    send("end " + current);
    current.clear();
  }
  void send(const std::string& line) const
  {
    const std::string text = line + "\n";
    for (size_t sent = 0; sent < text.size();) {
      const ssize_t n = ::write(fd, text.data() + sent, text.size() - sent);
      if (n <= 0)
        return;
      sent += size_t(n);
    }
  }

  int fd;
  std::string current;
  std::set<std::string> done;
};

// A worker: its movies in order, going on after a failure with the rest.
int runWorker(std::vector<std::string> movies, const std::string& movieDirectory, int fd)
{
  PipeObserver observer(fd);
  std::set<std::string> failed;
  while (!movies.empty()) {
    try {
      ensureDisplay();
      runRecordPlan(planRecording(movies), movieDirectory, observer);
      movies.clear();
    } catch (const std::exception& e) {
      // The movie being written failed, or, when none was, the next one,
      // whose replay failed.
      std::string which = observer.current;
      if (which.empty())
        for (const std::string& m : movies)
          if (!observer.done.count(m) && !failed.count(m)) {
            which = m;
            break;
          }
      std::string message = e.what();
      std::replace(message.begin(), message.end(), '\n', ' ');
      observer.send("fail " + which + " " + message);
      failed.insert(which);
      observer.current.clear();
      std::vector<std::string> rest;
      for (const std::string& m : movies)
        if (!observer.done.count(m) && !failed.count(m))
          rest.push_back(m);
      movies = rest;
    }
  }
  releaseScene();
  removeTemporaryFiles();
  stopPrivateDisplay();
  return failed.empty() ? 0 : 1;
}

std::string clockText(double seconds)
{
  const int s = int(seconds + 0.5);
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", s / 60, s % 60);
  return text;
}

// The parent's display: one bar for all workers, one line per movie.
struct JobsProgress {
  int total = 0, done = 0;
  bool terminal = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::map<std::string, std::pair<int, std::chrono::steady_clock::time_point>> running;
  std::vector<std::pair<std::string, std::string>> failures;

  double elapsed() const
  {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void clearLine() const
  {
    if (terminal)
      std::fprintf(stderr, "\r\033[K");
  }
  void draw() const
  {
    if (!terminal)
      return;
    const int width = 24;
    std::string bar(size_t(total > 0 ? width * done / total : 0), '#');
    bar.resize(size_t(width), '.');
    std::string names;
    for (const auto& r : running)
      names += " " + r.first;
    const double spent = elapsed();
    std::fprintf(stderr, "\r\033[K[%s] %d/%d frames  elapsed %s  remaining %s ;%s", bar.c_str(), done, total,
                 clockText(spent).c_str(), done > 0 ? clockText(spent * (total - done) / done).c_str() : "?",
                 names.c_str());
    std::fflush(stderr);
  }
  void line(const std::string& text)
  {
    const auto now = std::chrono::steady_clock::now();
    std::istringstream in(text);
    std::string what, name;
    in >> what >> name;
    if (what == "begin") {
      running[name] = {0, now};
    } else if (what == "frame") {
      ++done;
    } else if (what == "end") {
      const auto r = running[name];
      const double seconds = std::chrono::duration<double>(now - r.second).count();
      running.erase(name);
      clearLine();
      std::fprintf(stderr, "%-12s %5.1f s\n", name.c_str(), seconds);
    } else if (what == "fail") {
      std::string message;
      std::getline(in, message);
      if (!message.empty() && message[0] == ' ')
        message.erase(0, 1);
      running.erase(name);
      failures.emplace_back(name, message);
      clearLine();
      std::fprintf(stderr, "%-12s failed: %s\n", name.c_str(), message.c_str());
    }
    draw();
  }
};

} // namespace

std::vector<std::string> moviesForJobs(const std::vector<std::string>& words)
{
  std::vector<std::string> movies;
  for (const std::string& word : words) {
    if (word == "all") {
      for (const MovieOfSequence& m : doAllMovies())
        movies.push_back(m.movie->name);
    } else if (findMovie(word).movie) {
      movies.push_back(findMovie(word).movie->name);
    } else if (findSequence(word)) {
      throw PlanError("--jobs shares out movies: name movies or 'all', not the sequence '" + word + "'");
    } else {
      planRecording({word}); // the usual message for an unknown name
    }
  }
  if (movies.empty())
    planRecording({}); // the usual message for no names
  std::sort(movies.begin(), movies.end());
  movies.erase(std::unique(movies.begin(), movies.end()), movies.end());
  return movies;
}

std::vector<std::vector<std::string>> shareMovies(const std::vector<std::string>& movies, int jobs)
{
  std::vector<const MovieFile*> byCost;
  for (const std::string& name : movies)
    byCost.push_back(findMovie(name).movie);
  std::stable_sort(byCost.begin(), byCost.end(),
                   [](const MovieFile* a, const MovieFile* b) { return a->renders > b->renders; });
  std::vector<std::vector<std::string>> shares(size_t(std::max(1, jobs)));
  std::vector<int> load(shares.size(), 0);
  for (const MovieFile* movie : byCost) {
    const size_t least = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    shares[least].push_back(movie->name);
    load[least] += movie->renders;
  }
  shares.erase(std::remove_if(shares.begin(), shares.end(), [](const auto& s) { return s.empty(); }),
               shares.end());
  for (auto& share : shares)
    std::sort(share.begin(), share.end()); // part names sort in presentation order
  return shares;
}

int recordInJobs(const std::vector<std::string>& movies, int jobs, const std::string& movieDirectory)
{
  JobsProgress progress;
  progress.terminal = ::isatty(STDERR_FILENO);
  for (const std::string& name : movies)
    progress.total += findMovie(name).movie->frames;

  std::vector<pid_t> workers;
  std::vector<int> pipes;
  const pid_t parent = ::getpid();
  for (const auto& share : shareMovies(movies, jobs)) {
    int fds[2];
    if (::pipe(fds) != 0)
      throw std::runtime_error("cannot start a worker: pipe failed");
    const pid_t pid = ::fork();
    if (pid < 0)
      throw std::runtime_error("cannot start a worker: fork failed");
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent)
        ::_exit(1);
      ::close(fds[0]);
      for (int fd : pipes)
        ::close(fd);
      int status = 1;
      try {
        status = runWorker(share, movieDirectory, fds[1]);
      } catch (...) {
      }
      std::fflush(nullptr);
      ::_exit(status);
    }
    ::close(fds[1]);
    workers.push_back(pid);
    pipes.push_back(fds[0]);
  }

  std::vector<std::string> partial(pipes.size());
  size_t open = pipes.size();
  while (open > 0) {
    std::vector<pollfd> polled;
    for (int fd : pipes)
      polled.push_back({fd, POLLIN, 0}); // a closed pipe (-1) is skipped
    if (::poll(polled.data(), polled.size(), -1) < 0)
      continue;
    for (size_t i = 0; i < polled.size(); ++i) {
      if (pipes[i] < 0 || !(polled[i].revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      char buffer[4096];
      const ssize_t n = ::read(pipes[i], buffer, sizeof buffer);
      if (n <= 0) {
        ::close(pipes[i]);
        pipes[i] = -1;
        --open;
        continue;
      }
      partial[i].append(buffer, size_t(n));
      for (size_t end; (end = partial[i].find('\n')) != std::string::npos;) {
        progress.line(partial[i].substr(0, end));
        partial[i].erase(0, end + 1);
      }
    }
  }

  bool workerFailed = false;
  for (pid_t pid : workers) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    workerFailed = workerFailed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  progress.clearLine();
  std::fprintf(stderr, "%d frames in %s\n", progress.done, clockText(progress.elapsed()).c_str());
  for (const auto& [name, message] : progress.failures)
    std::fprintf(stderr, "ondalume: %s failed: %s\n", name.c_str(), message.c_str());
  if (workerFailed && progress.failures.empty())
    std::fprintf(stderr, "ondalume: a worker stopped before its movies were done\n");
  return workerFailed || !progress.failures.empty() ? 1 : 0;
}
