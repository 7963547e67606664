#include "OndalumeDoc.h"

bool COndalumeDoc::onNewDocument()
{
  return Document::onNewDocument();
}

void COndalumeDoc::serialize(Archive& archive)
{
  if (archive.isStoring()) {
    // nothing to write
  } else {
    // nothing to read
  }
}
