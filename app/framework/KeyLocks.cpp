#include "KeyLocks.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
// A connection of its own: Qt's is not reachable through Xlib here, and
// one query a few times a second costs nothing.
Display* lockDisplay()
{
  static Display* display = XOpenDisplay(nullptr);
  return display;
}

bool indicatorOn(Display* display, const char* name)
{
  Bool on = False;
  const Atom atom = XInternAtom(display, name, False);
  XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr);
  return on;
}
}

KeyLocks currentKeyLocks()
{
  KeyLocks locks;
  Display* display = lockDisplay();
  if (!display)
    return locks;
  locks.caps = indicatorOn(display, "Caps Lock");
  locks.num = indicatorOn(display, "Num Lock");
  locks.scroll = indicatorOn(display, "Scroll Lock");
  return locks;
}
