// What a signal that stops the program (Ctrl-C, kill, a closed terminal or
// pipe) leaves behind: nothing of this run's, since the handlers remove its
// temporary files and stop its X server before the program ends as the
// signal would end it.
#pragma once

// Installs them for SIGINT, SIGTERM, SIGHUP and SIGPIPE; past a file size
// limit a write fails (and is reported) rather than the program being
// killed.
void installSignalHandlers();
