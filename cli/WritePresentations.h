// The presentation beside a recording's movies: with a format that
// browsers play, each output directory's page; with a deck, the deck of
// the first data set's directory. Each is told in the run's summary.
#pragma once

class RunSummary;
struct RecordRequest;

void writePresentations(const RecordRequest& request, RunSummary& summary);
