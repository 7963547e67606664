// The tables a run file may hold, in the order "check" writes them: each
// read and written back by its own unit (sections/Sections.h). The list
// gives the known tables of the message refusing another (those of their
// own kind last), the order of reading and the order of the run's text.
#pragma once

#include "RunFileFields.h"

#include <string>
#include <vector>

struct RunSection {
  const char* name; // the table's: "grid"
  // Read before the others: tables the others take from (the grid, the
  // file sets' layouts, the speed's files and whether it is horizontal).
  bool first;
  // Whether it is something other than one table (an array of tables),
  // or tells itself what is wrong with its kind.
  bool ownKind;
  void (*read)(RunFileFields& fields, RunDescription& run);
  std::string (*text)(const RunDescription& run);
};

const std::vector<RunSection>& runSections();

// Reads every table of a parsed run file into run, the first ones first,
// then what they say together; a key outside the tables, or a table not
// among them, is refused. Throws RunError.
void readRunSections(RunDescription& run, const toml::table& root);

// The tables as a run file states them, a blank line between two.
std::string runSectionsText(const RunDescription& run);
