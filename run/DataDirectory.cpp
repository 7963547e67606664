#include "DataDirectory.h"

#include "OndalumeConfig.h"

std::string defaultDataDirectory()
{
  return ONDALUME_DEFAULT_DATA_DIR;
}
