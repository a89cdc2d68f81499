#pragma once

#include <QColor>
#include <QRect>
#include <QSize>
#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;

namespace platform::qt {

// The freedesktop System Tray on X11: who owns the screen's _NET_SYSTEM_TRAY_S<n> selection
// (the tray manager: i3bar's, trayer, stalonetray, Budgie's, most panels'), followed for the
// whole run over a connection of our own: a manager that comes says so with the MANAGER
// message on the root window, one that goes destroys the window that owned the selection.
// Also what docking needs: the request to the manager and the window's XEmbed information.
class TrayManagerWatch {
 public:
  // None off X11 or without a display. `changed` runs on the main thread, from Qt's loop,
  // whenever the manager changes (another window, or none).
  static std::unique_ptr<TrayManagerWatch> open(std::function<void()> changed);
  ~TrayManagerWatch();

  // The manager's window; 0 while there is none.
  std::uint32_t manager() const { return manager_; }
  // Readies `window` (a window of ours, not yet mapped) for embedding and asks the manager
  // to dock it: its background the tray's (ParentRelative), _XEMBED_INFO mapped, then
  // SYSTEM_TRAY_REQUEST_DOCK; `size` the size it asks for. False when there is no manager.
  bool dock(std::uint32_t window, QSize size);
  // Asks the tray to give the window `size`: its size hints, which embedders read when they
  // embed it and again when they change.
  void askForSize(std::uint32_t window, QSize size);
  // Paints the window with its background (the tray's, under it) and waits until the server
  // has done so: what the window then shows is the tray alone.
  void clearToBackground(std::uint32_t window, QRect area);
  // Where the window is on the screen (it lives inside the tray, whose place Qt doesn't know).
  QRect globalGeometry(std::uint32_t window);
  // The colour the manager asks icons to draw in (the first of _NET_SYSTEM_TRAY_COLORS, which
  // GTK's trays and polybar set on their window), asked now; none where it names none.
  std::optional<QColor> foreground();

 private:
  TrayManagerWatch(xcb_connection_t* connection, int screen, std::function<void()> changed);
  void findManager(bool announce);
  void readEvents();

  xcb_connection_t* connection_;
  std::uint32_t root_ = 0;
  std::uint32_t selection_ = 0;
  std::uint32_t managerAtom_ = 0;
  std::uint32_t opcodeAtom_ = 0;
  std::uint32_t xembedInfoAtom_ = 0;
  std::uint32_t colorsAtom_ = 0;
  std::uint32_t manager_ = 0;
  std::function<void()> changed_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace platform::qt
