#pragma once

// Tells the platform where this program's resources are: share/melobar beside bin/, in the
// build tree and when installed. Called by main() and by the tests that run the program's
// classes, before anything loads an interface or a named image.
void useProgramResources();
