#include "RecordJobs.h"

#include "PrivateDisplay.h"
#include "Progress.h"
#include "RecordPlan.h"
#include "Recording.h"
#include "Grid.h"
#include "Scene.h"
#include "TemporaryFiles.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <poll.h>
#include <set>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::vector<std::string> fields(const std::string& text)
{
  std::vector<std::string> out;
  size_t from = 0;
  for (size_t tab; (tab = text.find('\t', from)) != std::string::npos; from = tab + 1)
    out.push_back(text.substr(from, tab - from));
  out.push_back(text.substr(from));
  return out;
}

std::string shown(const std::string& label, const std::string& name)
{
  return label.empty() ? name : label + " " + name;
}

// The forked worker's report goes up its pipe.
class PipeReport : public JobReport {
public:
  explicit PipeReport(int fd) : fd(fd) {}
  void send(const std::string& line) override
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
};

// Movies of one data set, in order, going on after a failure with the rest.
bool runMovies(std::vector<std::string> movies, const std::string& data, const std::string& movieDirectory,
               JobReport& report)
{
  std::set<std::string> done, failed;
  struct Tracker : RecordingObserver {
    JobReport& report;
    std::set<std::string>& done;
    Tracker(JobReport& r, std::set<std::string>& d) : report(r), done(d) {}
    void movieBegun(const std::string& f) override { report.movieBegun(f); }
    void frameWritten() override { report.frameWritten(); }
    void movieEnded() override
    {
      done.insert(report.current);
      report.movieEnded();
    }
  } tracker(report, done);
  while (!movies.empty()) {
    try {
      ensureDisplay();
      runRecordPlan(planRecording(movies), {data, movieDirectory, &tracker});
      movies.clear();
    } catch (const std::exception& e) {
      // The movie being written failed, or, when none was, the next one,
      // whose replay failed.
      std::string which = report.current;
      if (which.empty())
        for (const std::string& m : movies)
          if (!done.count(m) && !failed.count(m)) {
            which = m;
            break;
          }
      std::string message = e.what();
      std::replace(message.begin(), message.end(), '\n', ' ');
      std::replace(message.begin(), message.end(), '\t', ' ');
      report.send("fail\t" + report.label + "\t" + which + "\t" + message);
      failed.insert(which);
      report.current.clear();
      std::vector<std::string> rest;
      for (const std::string& m : movies)
        if (!done.count(m) && !failed.count(m))
          rest.push_back(m);
      movies = rest;
    }
  }
  return failed.empty();
}

int renders(const std::string& movie)
{
  return findMovie(movie).movie->renders;
}

} // namespace

void JobReport::movieBegun(const std::string& fileName)
{
  current = fileName;
  send("begin\t" + label + "\t" + fileName);
}

void JobReport::frameWritten()
{
  send("frame");
}

void JobReport::movieEnded()
{
  send("end\t" + label + "\t" + current);
  current.clear();
}

bool runJobs(const std::vector<RecordJob>& jobs, JobReport& report, const std::string& defaultData)
{
  bool allMade = true;
  for (size_t i = 0; i < jobs.size();) {
    // The run of jobs of one data set.
    size_t end = i;
    std::vector<std::string> movies;
    for (; end < jobs.size() && jobs[end].data == jobs[i].data && jobs[end].output == jobs[i].output; ++end)
      movies.push_back(jobs[end].movie);
    const std::string data = jobs[i].data.empty() ? defaultData : std::filesystem::absolute(jobs[i].data).string();
    report.label = jobs[i].data;
    allMade = runMovies(movies, data, jobs[i].output, report) && allMade;
    i = end;
  }
  return allMade;
}

JobsProgress::JobsProgress(const std::vector<RecordJob>& jobs, bool terminal, const Unusable& unusable)
  : terminal(terminal), failures(unusable)
{
  for (const auto& [who, message] : unusable)
    std::fprintf(stderr, "%s: %s\n", who.c_str(), message.c_str());
  for (const RecordJob& job : jobs)
    total += findMovie(job.movie).movie->frames;
}

double JobsProgress::elapsed() const
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void JobsProgress::clearLine() const
{
  if (terminal)
    std::fprintf(stderr, "\r\033[K");
}

void JobsProgress::draw() const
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

void JobsProgress::line(const std::string& text)
{
  const auto now = std::chrono::steady_clock::now();
  const std::vector<std::string> f = fields(text);
  const std::string name = f.size() >= 3 ? shown(f[1], f[2]) : "";
  if (f[0] == "begin") {
    running[name] = now;
  } else if (f[0] == "frame") {
    ++done;
  } else if (f[0] == "end") {
    const double seconds = std::chrono::duration<double>(now - running[name]).count();
    running.erase(name);
    clearLine();
    std::fprintf(stderr, "%-12s %5.1f s\n", name.c_str(), seconds);
  } else if (f[0] == "fail" && f.size() >= 4) {
    running.erase(name);
    const std::string who = f[1].empty() ? f[2] : f[1] + ": " + f[2];
    failures.emplace_back(who, f[3]);
    clearLine();
    std::fprintf(stderr, "%-12s failed: %s\n", who.c_str(), f[3].c_str());
  }
  draw();
}

int JobsProgress::finish(bool workerFailed)
{
  clearLine();
  std::fprintf(stderr, "%d frames in %s\n", done, clockText(elapsed()).c_str());
  for (const auto& [name, message] : failures)
    std::fprintf(stderr, "ondalume: %s failed: %s\n", name.c_str(), message.c_str());
  if (workerFailed && failures.empty())
    std::fprintf(stderr, "ondalume: a worker stopped before its movies were done\n");
  return workerFailed || !failures.empty() ? 1 : 0;
}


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

std::vector<RecordJob> longestFirst(std::vector<RecordJob> jobs)
{
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const RecordJob& a, const RecordJob& b) { return renders(a.movie) > renders(b.movie); });
  return jobs;
}

std::vector<std::vector<RecordJob>> shareJobs(const std::vector<RecordJob>& jobs, int workers)
{
  std::vector<std::vector<size_t>> shares(size_t(std::max(1, workers)));
  std::vector<int> load(shares.size(), 0);
  std::vector<size_t> byCost(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i)
    byCost[i] = i;
  std::stable_sort(byCost.begin(), byCost.end(),
                   [&](size_t a, size_t b) { return renders(jobs[a].movie) > renders(jobs[b].movie); });
  for (size_t i : byCost) {
    const size_t least = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    shares[least].push_back(i);
    load[least] += renders(jobs[i].movie);
  }
  std::vector<std::vector<RecordJob>> out;
  for (auto& share : shares) {
    if (share.empty())
      continue;
    // The data sets in the order given, each in presentation order (part
    // names sort that way).
    std::sort(share.begin(), share.end(), [&](size_t a, size_t b) {
      const auto firstOf = [&](size_t k) {
        for (size_t j = 0; j < jobs.size(); ++j)
          if (jobs[j].data == jobs[k].data && jobs[j].output == jobs[k].output)
            return j;
        return k;
      };
      return std::make_pair(firstOf(a), jobs[a].movie) < std::make_pair(firstOf(b), jobs[b].movie);
    });
    out.emplace_back();
    for (size_t i : share)
      out.back().push_back(jobs[i]);
  }
  return out;
}

std::vector<std::vector<std::string>> shareMovies(const std::vector<std::string>& movies, int jobs)
{
  std::vector<RecordJob> list;
  for (const std::string& movie : movies)
    list.push_back({"", "", findMovie(movie).movie->name});
  std::vector<std::vector<std::string>> shares;
  for (const auto& share : shareJobs(list, jobs)) {
    shares.emplace_back();
    for (const RecordJob& job : share)
      shares.back().push_back(job.movie);
  }
  return shares;
}

int recordInJobs(const std::vector<RecordJob>& jobs, const std::string& defaultData, int workers,
                 const Unusable& unusable)
{
  JobsProgress progress(jobs, ::isatty(STDERR_FILENO), unusable);
  std::vector<pid_t> children;
  std::vector<int> pipes;
  const pid_t parent = ::getpid();
  for (const auto& share : shareJobs(jobs, workers)) {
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
        PipeReport report(fds[1]);
        status = runJobs(share, report, defaultData) ? 0 : 1;
        removeTemporaryFiles();
        stopPrivateDisplay();
      } catch (...) {
      }
      std::fflush(nullptr);
      ::_exit(status);
    }
    ::close(fds[1]);
    children.push_back(pid);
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
  for (pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    workerFailed = workerFailed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }
  return progress.finish(workerFailed);
}
