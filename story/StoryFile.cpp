#include "StoryFile.h"
