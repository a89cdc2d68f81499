// The least an X client pays for a running clock, with no toolkit: it sleeps in poll for 0.8 s
// at a time (reading any events), and once a second puts a 40x16 image (the figures that
// changed) into its window and flushes. Run until stopped. MODE:
//   wakeups  the sleeps alone, nothing drawn
//   clock    an image put once a second
// X: where the window goes, so that several anchors share a display without overlapping.
#include <poll.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  const bool draws = argc > 1 && std::strcmp(argv[1], "clock") == 0;
  if (argc < 2 || (!draws && std::strcmp(argv[1], "wakeups") != 0)) {
    std::fputs("usage: xcb_clock_anchor wakeups|clock [X]\n", stderr);
    return 2;
  }
  const auto x = static_cast<std::int16_t>(argc > 2 ? std::atoi(argv[2]) : 0);
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    std::fputs("xcb_clock_anchor: no display\n", stderr);
    return 1;
  }
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
  const xcb_window_t window = xcb_generate_id(connection);
  const std::array<std::uint32_t, 2> values{screen->white_pixel, 1};
  xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, x, 700, 100, 40, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values.data());
  xcb_map_window(connection, window);
  const xcb_gcontext_t context = xcb_generate_id(connection);
  xcb_create_gc(connection, context, window, 0, nullptr);
  xcb_flush(connection);

  constexpr int kWidth = 40;
  constexpr int kHeight = 16;
  std::array<std::uint32_t, kWidth * kHeight> pixels{};
  const auto started = std::chrono::steady_clock::now();
  long long shown = -1;
  pollfd socket{xcb_get_file_descriptor(connection), POLLIN, 0};
  for (;;) {
    poll(&socket, 1, 800);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      std::free(event);
    }
    if (xcb_connection_has_error(connection) != 0) {
      return 0;  // the display went away
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started)
            .count();
    if (!draws || seconds == shown) {
      continue;
    }
    shown = seconds;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = 0xff000000u | static_cast<std::uint32_t>((seconds * 2654435761LL + i) & 0xffffff);
    }
    xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, context, kWidth, kHeight, 10, 10,
                  0, screen->root_depth, static_cast<std::uint32_t>(sizeof pixels),
                  reinterpret_cast<const std::uint8_t*>(pixels.data()));
    xcb_flush(connection);
  }
}
