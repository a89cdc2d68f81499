/* A pointer for the tests on a wlroots compositor (headless sway has no input device):
 *   wl_pointer WIDTH HEIGHT
 * adds a virtual pointer (zwlr_virtual_pointer_v1) to the seat for as long as it runs, so the
 * clients bind the seat's pointer beforehand, and reads commands from standard input, one a
 * line, in a WIDTH x HEIGHT layout:
 *   move X Y            the pointer to X, Y
 *   click X Y [BUTTON]  there, and presses and lets go BUTTON (272, the left, unless given)
 * It answers each with "ok" once the compositor has taken it. Exits 1 when the compositor
 * offers no virtual pointers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

static struct wl_seat* seat;
static struct zwlr_virtual_pointer_manager_v1* manager;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  (void)version;
  if (strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
  } else if (strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    manager = wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1);
  }
}

static void global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

/* Event times in milliseconds of the monotonic clock, as input devices give them: clients
 * tell double clicks apart by them. */
static uint32_t now_ms(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (uint32_t)((uint64_t)now.tv_sec * 1000u + (uint64_t)now.tv_nsec / 1000000u);
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: wl_pointer WIDTH HEIGHT < commands\n");
    return 2;
  }
  const uint32_t width = (uint32_t)atoi(argv[1]);
  const uint32_t height = (uint32_t)atoi(argv[2]);
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) {
    fprintf(stderr, "wl_pointer: no Wayland display\n");
    return 1;
  }
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &listener, NULL);
  wl_display_roundtrip(display);
  if (!manager) {
    fprintf(stderr, "wl_pointer: the compositor offers no virtual pointer\n");
    return 1;
  }
  struct zwlr_virtual_pointer_v1* pointer =
      zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, seat);
  wl_display_roundtrip(display);
  printf("ready\n");
  fflush(stdout);
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    char command[16];
    unsigned x = 0;
    unsigned y = 0;
    unsigned button = 272;
    const int fields = sscanf(line, "%15s %u %u %u", command, &x, &y, &button);
    if (fields < 3 || (strcmp(command, "move") != 0 && strcmp(command, "click") != 0)) {
      printf("error: %s", line);
      fflush(stdout);
      continue;
    }
    zwlr_virtual_pointer_v1_motion_absolute(pointer, now_ms(), x, y, width, height);
    zwlr_virtual_pointer_v1_frame(pointer);
    wl_display_roundtrip(display);
    if (strcmp(command, "click") == 0) {
      zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_PRESSED);
      zwlr_virtual_pointer_v1_frame(pointer);
      wl_display_roundtrip(display);
      zwlr_virtual_pointer_v1_button(pointer, now_ms(), button, WL_POINTER_BUTTON_STATE_RELEASED);
      zwlr_virtual_pointer_v1_frame(pointer);
    }
    if (wl_display_roundtrip(display) < 0) {
      return 1;
    }
    printf("ok\n");
    fflush(stdout);
  }
  zwlr_virtual_pointer_v1_destroy(pointer);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
