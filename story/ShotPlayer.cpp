#include "ShotPlayer.h"
