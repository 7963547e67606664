#include "WritePresentations.h"

#include "PresentationPage.h"
#include "RecordRequest.h"
#include "RunSummary.h"
#include "SlideDeck.h"

#include <filesystem>
#include <map>
#include <string>

namespace fs = std::filesystem;

void writePresentations(const RecordRequest& request, RunSummary& summary)
{
  if (request.settings.format.playsInBrowser) {
    // Each directory's movies come from the run of the first data set written there.
    std::map<std::string, const DataSet*> directories;
    for (const DataSet& set : request.dataSets)
      directories.emplace(set.output.empty() ? "." : set.output, &set);
    for (const auto& [dir, set] : directories) {
      writePresentationPage(dir, request.settings.format, set->counts, wordsOf(set->run.run, request.title));
      const fs::path page = fs::path(RunSummary::shownDirectory(dir)) / presentationPageName;
      summary.written(dir, "open " + page.string() + " to present");
    }
  }
  if (!request.deck.empty() && !request.dataSets.empty()) {
    const DataSet& set = request.dataSets.front();
    writePresentationDeck(set.output, request.settings.format, request.deck, set.counts,
                          wordsOf(set.run.run, request.title));
    summary.written(set.output, "the deck " + request.deck);
  }
}
