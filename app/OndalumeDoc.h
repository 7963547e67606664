// The document: the program has nothing to keep, so it holds no data and
// its files are empty.
#pragma once

#include "framework/Document.h"

class COndalumeDoc : public Document {
public:
  bool onNewDocument() override;
  // Refused, as an error, over one of the files of the run "Start" reads:
  // an empty document would replace the data.
  bool onSaveDocument(const QString& path) override;
  void serialize(Archive& archive) override;
};
