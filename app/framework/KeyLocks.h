// The state of the keyboard's lock keys, read from the X server's
// indicators (Qt does not report it).
#pragma once

struct KeyLocks {
  bool caps = false;
  bool num = false;
  bool scroll = false;
};

KeyLocks currentKeyLocks();
