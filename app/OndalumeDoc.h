// The document: the program has nothing to keep, so it holds no data and
// its files are empty.
#pragma once

#include "framework/Document.h"

class COndalumeDoc : public Document {
public:
  bool onNewDocument() override;
  void serialize(Archive& archive) override;
};
