#include "status/TrayManagerWatch.h"

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QTimer>
#include <cstdlib>
#include <string>

namespace platform::qt {

namespace {

constexpr std::uint32_t systemTrayRequestDock = 0;
constexpr std::uint32_t xembedVersion = 0;
constexpr std::uint32_t xembedMapped = 1;

std::uint32_t atom(xcb_connection_t* connection, const std::string& name) {
  auto* reply = xcb_intern_atom_reply(
      connection,
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
      nullptr);
  const std::uint32_t value = reply ? reply->atom : 0;
  std::free(reply);
  return value;
}

}  // namespace

std::unique_ptr<TrayManagerWatch> TrayManagerWatch::open(std::function<void()> changed) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return nullptr;
  }
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, &screen);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<TrayManagerWatch>(
      new TrayManagerWatch(connection, screen, std::move(changed)));
}

TrayManagerWatch::TrayManagerWatch(xcb_connection_t* connection, int screen,
                                   std::function<void()> changed)
    : connection_(connection), changed_(std::move(changed)) {
  auto roots = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screen && roots.rem > 0; ++i) {
    xcb_screen_next(&roots);
  }
  root_ = roots.data ? roots.data->root : 0;
  selection_ = atom(connection_, "_NET_SYSTEM_TRAY_S" + std::to_string(screen));
  managerAtom_ = atom(connection_, "MANAGER");
  opcodeAtom_ = atom(connection_, "_NET_SYSTEM_TRAY_OPCODE");
  xembedInfoAtom_ = atom(connection_, "_XEMBED_INFO");
  colorsAtom_ = atom(connection_, "_NET_SYSTEM_TRAY_COLORS");
  // A manager that comes announces itself to the root window's structure watchers.
  const std::uint32_t rootEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &rootEvents);
  notifier_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(connection_),
                                                QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(),
                   [this] { readEvents(); });
  // The manager there at the start is what the maker asks for, not a change.
  findManager(false);
}

TrayManagerWatch::~TrayManagerWatch() {
  notifier_.reset();
  xcb_disconnect(connection_);
}

void TrayManagerWatch::findManager(bool announce) {
  // Watch the owner's window, then ask again: an owner that went in between is not kept.
  std::uint32_t owner = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto* reply = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
    owner = reply ? reply->owner : 0;
    std::free(reply);
    if (owner == 0) {
      break;
    }
    const std::uint32_t ownerEvents = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, owner, XCB_CW_EVENT_MASK, &ownerEvents);
    auto* again = xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, selection_), nullptr);
    const std::uint32_t now = again ? again->owner : 0;
    std::free(again);
    if (now == owner) {
      break;
    }
    owner = now;
  }
  const bool changed = owner != manager_;
  manager_ = owner;
  // Replies may have brought events along, which the socket no longer announces.
  QTimer::singleShot(0, notifier_.get(), [this] { readEvents(); });
  if (changed && announce && changed_) {
    changed_();
  }
}

void TrayManagerWatch::readEvents() {
  bool look = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    switch (event->response_type & 0x7f) {
      case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
        look = look || (message->type == managerAtom_ && message->data.data32[1] == selection_);
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto* destroyed = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
        look = look || (manager_ != 0 && destroyed->window == manager_);
        break;
      }
      default:
        break;
    }
    std::free(event);
  }
  if (xcb_connection_has_error(connection_)) {
    notifier_->setEnabled(false);  // the display went; the program goes with it
    return;
  }
  if (look) {
    findManager(true);
  }
}

bool TrayManagerWatch::dock(std::uint32_t window, QSize size) {
  if (manager_ == 0) {
    return false;
  }
  // The window is made on Qt's connection: the server has it before this one names it.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
    xcb_connection_t* qt = x11->connection();
    std::free(xcb_get_input_focus_reply(qt, xcb_get_input_focus(qt), nullptr));
  }
  // Trays that size an icon by its request (trayer, GtkSocket's) read it from the size hints
  // the moment they embed it, which may be before Qt has written them.
  askForSize(window, size);
  const std::uint32_t background = XCB_BACK_PIXMAP_PARENT_RELATIVE;
  xcb_change_window_attributes(connection_, window, XCB_CW_BACK_PIXMAP, &background);
  const std::uint32_t info[] = {xembedVersion, xembedMapped};
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, xembedInfoAtom_, xembedInfoAtom_,
                      32, 2, info);
  xcb_client_message_event_t request{};
  request.response_type = XCB_CLIENT_MESSAGE;
  request.format = 32;
  request.window = manager_;
  request.type = opcodeAtom_;
  request.data.data32[0] = XCB_CURRENT_TIME;
  request.data.data32[1] = systemTrayRequestDock;
  request.data.data32[2] = window;
  xcb_send_event(connection_, 0, manager_, XCB_EVENT_MASK_NO_EVENT,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(connection_);
  return true;
}

void TrayManagerWatch::askForSize(std::uint32_t window, QSize size) {
  // The size hints, as a program gives them: its size and its least.
  constexpr std::uint32_t programSize = 1U << 3;
  constexpr std::uint32_t minimumSize = 1U << 4;
  std::uint32_t hints[18] = {};
  hints[0] = programSize | minimumSize;
  hints[3] = hints[5] = static_cast<std::uint32_t>(size.width());
  hints[4] = hints[6] = static_cast<std::uint32_t>(size.height());
  xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_flush(connection_);
}

void TrayManagerWatch::clearToBackground(std::uint32_t window, QRect area) {
  xcb_clear_area(connection_, 0, window, static_cast<std::int16_t>(area.x()),
                 static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                 static_cast<std::uint16_t>(area.height()));
  // A round trip: the server has painted it before anyone reads the window.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  QTimer::singleShot(0, notifier_.get(), [this] { readEvents(); });
}

QRect TrayManagerWatch::globalGeometry(std::uint32_t window) {
  auto* geometry =
      xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr);
  auto* place = xcb_translate_coordinates_reply(
      connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
  QRect rect;
  if (geometry && place) {
    rect = QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
  }
  std::free(geometry);
  std::free(place);
  QTimer::singleShot(0, notifier_.get(), [this] { readEvents(); });
  return rect;
}

std::optional<QColor> TrayManagerWatch::foreground() {
  if (manager_ == 0) {
    return std::nullopt;
  }
  // Twelve CARDINALs, red, green and blue of 16 bits for the foreground, error, warning and
  // success colours; the foreground is what an icon is drawn in.
  auto* reply = xcb_get_property_reply(
      connection_,
      xcb_get_property(connection_, 0, manager_, colorsAtom_, XCB_ATOM_CARDINAL, 0, 12), nullptr);
  std::optional<QColor> colour;
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 12) {
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const auto channel = [&](int i) { return static_cast<int>((values[i] & 0xffff) >> 8); };
    colour = QColor(channel(0), channel(1), channel(2));
  }
  std::free(reply);
  return colour;
}

}  // namespace platform::qt
