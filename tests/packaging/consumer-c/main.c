/* Picks a script service through the installed C entry point and asks the bridge's C interface
 * for the player state and title: the demo player first, then an osascript program (argv[1])
 * that answers like a paused player. Unusable service names must leave the service in place. */
#include <Audrix/AudrixC.h>
#include <platform/ScriptServiceC.h>
#include <stdio.h>
#include <string.h>

static int failures = 0;

static void expect(int condition, const char* what) {
  if (!condition) {
    fprintf(stderr, "consumer-c: FAILED: %s\n", what);
    ++failures;
  }
}

/* 1 when the current track's title is `expected`. */
static int titleIs(const char* expected) {
  char* title = AudrixTrackCopyTitle(AudrixCurrentTrack());
  const int same = title != NULL && strcmp(title, expected) == 0;
  AudrixStringFree(title);
  return same;
}

int main(int argc, char** argv) {
  static const char* const unusable[] = {"", "bogus", "Demo", "demo ", "osascript:", "mpris"};
  char osascript[4096];
  size_t i;

  if (argc != 2 || strlen(argv[1]) + sizeof "osascript:" > sizeof osascript) {
    fprintf(stderr, "usage: consumer OSASCRIPT-PROGRAM\n");
    return 2;
  }

  expect(AudrixPlayerState() == AudrixPlayerStatePaused, "no service yet: the state reads paused");
  expect(MelobarUseScriptService(NULL) == -1, "NULL is refused");

  expect(MelobarUseScriptService("demo") == 0, "demo is accepted");
  expect(AudrixPlayerState() == AudrixPlayerStatePlaying, "the demo player plays");
  expect(titleIs("Harbour Lights"), "the demo player's first title");

  snprintf(osascript, sizeof osascript, "osascript:%s", argv[1]);
  expect(MelobarUseScriptService(osascript) == 0, "osascript:PROGRAM is accepted");
  expect(AudrixPlayerState() == AudrixPlayerStatePaused, "the osascript program's state");
  expect(titleIs("Fake Title"), "the osascript program's title");

  for (i = 0; i < sizeof unusable / sizeof unusable[0]; ++i) {
    if (MelobarUseScriptService(unusable[i]) != -1) {
      fprintf(stderr, "consumer-c: FAILED: \"%s\" is accepted\n", unusable[i]);
      ++failures;
    }
  }
  expect(titleIs("Fake Title"), "the osascript program stays after refused names");

  printf("consumer-c: %s\n", failures == 0 ? "ok" : "failed");
  return failures == 0 ? 0 : 1;
}
