#pragma once

namespace platform::qt {

// A display connection that breaks (the X server or the compositor went away) ends the
// program with status 1 and the one line "melobar: the display went away", and never tears Qt
// down against the dead connection: the process ends by quick_exit, so only the at_quick_exit
// handlers run, and never the exit handlers that would destroy Qt inside its own callback.
//
// From the construction of the QApplication to its destruction.
void watchForLostDisplay();
void stopWatchingForLostDisplay();

// The connection is gone (an X I/O error seen by Xlib, or Qt's report of it): ends the program
// from the main loop, outside the callback that noticed it.
void displayWentAway();

}  // namespace platform::qt
