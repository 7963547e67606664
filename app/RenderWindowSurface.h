// The scene's render window on the desktop: a top-level X window of its
// own beside the control panel, whose events reach VTK's interactor from
// Qt's event loop, so that the panel and the window both stay live.
#pragma once

// Installs it for the scene; call before the first "Start".
void installDesktopRenderSurface();

// Whether the scene's window is on the screen now.
bool renderWindowShown();

// While on, the scene window's events (expose, mouse, keys) wait until it
// is off again; the window then shows only what the sequences draw.
void holdRenderWindowEvents(bool on);
