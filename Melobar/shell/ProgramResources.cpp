/*
 * Points the platform's resource lookup at the folder compiled in as MELOBAR_DATA_SUBDIR.
 */
#include "shell/ProgramResources.h"

#include "platform/Resources.h"

void useProgramResources() {
  platform::setResourceFolder(MELOBAR_DATA_SUBDIR);
}
