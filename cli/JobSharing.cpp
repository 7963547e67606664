/*
 * Decides which worker records which movies. moviesForJobs turns words into a sorted list of movie
 * names, shareJobs splits jobs into shares of roughly even cost, and shareMovies does the same for
 * bare names by wrapping them in jobs without data or output. Both longestFirst and shareJobs take
 * a job's cost from renders.
 */
#include "JobSharing.h"

#include "Options.h"
#include "RecordPlan.h"
#include "Sequences.h"

#include <algorithm>

namespace {

// A movie's cost when shared out: its pictures in the built-in run, which
// orders the movies of any run closely enough.
int renders(const std::string& movie)
{
  // Built once, on the first call, because the sorts below call this for every comparison.
  static const MovieCounts builtIn;
  return builtIn.renders(movie);
}

} // namespace

std::vector<std::string> moviesForJobs(const std::vector<std::string>& words)
{
  std::vector<std::string> movies;
  for (const std::string& word : words) {
    if (word == "all") {
      for (const MovieOfSequence& m : doAllMovies())
        movies.push_back(m.movie->name);
    } else if (findMovie(word).movie) {
      // Storing the name findMovie holds, not the word given, lets different spellings of one
      // movie be dropped as duplicates below.
      movies.push_back(findMovie(word).movie->name);
    } else if (findSequence(word)) {
      throw PlanError("--jobs shares out movies: name movies or 'all', not the sequence '" +
                      options::shownWord(word) + "'");
    } else {
      planRecording({word}); // the usual message for an unknown name
    }
  }
  if (movies.empty())
    planRecording({}); // the usual message for no names
  // unique removes only neighbours, so the sort must come first.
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
  // At least one share, so that min_element below has a load to point to even when workers is zero
  // or negative.
  std::vector<std::vector<size_t>> shares(size_t(std::max(1, workers)));
  std::vector<int> load(shares.size(), 0);
  std::vector<size_t> byCost(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i)
    byCost[i] = i;
  std::stable_sort(byCost.begin(), byCost.end(),
                   [&](size_t a, size_t b) { return renders(jobs[a].movie) > renders(jobs[b].movie); });
  for (size_t i : byCost) {
    // Each job goes to the lightest share so far, the first one on a tie. Costs 5, 4, 3, 3 for two
    // workers: 5 to the first, 4 and 3 to the second, the last 3 to the first, giving loads 8 and
    // 7.
    const size_t least = size_t(std::min_element(load.begin(), load.end()) - load.begin());
    shares[least].push_back(i);
    load[least] += renders(jobs[i].movie);
  }
  std::vector<std::vector<RecordJob>> out;
  for (auto& share : shares) {
    // Fewer jobs than workers leave some shares empty, so the result can be shorter than workers.
    if (share.empty())
      continue;
    // The data sets in the order given, each in presentation order (part
    // names sort that way).
    std::sort(share.begin(), share.end(), [&](size_t a, size_t b) {
      // The position of the first job with the same data and output, which keeps a data set
      // together: sets A, B, A give 0, 1, 0.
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
  // The names must be ones findMovie knows, as those from moviesForJobs are, since its result is
  // dereferenced unchecked.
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
