// Test entry point: tests that draw get a private X server when there is no
// display, the same way the program gets one.
#include "PrivateDisplay.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  ensureDisplay();
  return RUN_ALL_TESTS();
}
