#include "status/StatusNotifierItem.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTimer>

#include "shared/ImageConversion.h"
#include "status/StatusIcon.h"
#include "status/StatusText.h"
#include "status/WatcherProcess.h"

namespace platform::qt {

namespace {

// The conventional well-known name ends in the process id and the item's number.
int itemsMade = 0;

const QColor rimInk(0xff, 0xff, 0xff);
const QColor rimColour(0x1c, 0x1c, 0x1c);

// Hosts show the label beside the icon, which takes this much of the item's share.
constexpr double labelIconWidth = 16.0;

}  // namespace

StatusNotifierItem::StatusNotifierItem(platform::ui::StatusItem& item, DBusConnectionOnQt& bus,
                                       StatusItemActions actions)
    : item_(item),
      bus_(bus),
      actions_(std::move(actions)),
      serviceName_("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
                   std::to_string(++itemsMade)) {
  auto& connection = bus_.connection();
  try {
    connection.requestName(serviceName_);
    ownsServiceName_ = true;
  } catch (const sdbus::Error&) {
    // Watchers also accept the unique name; the item works without the well-known one.
    serviceName_ = connection.getUniqueName();
  }
  object_ = sdbus::createObject(connection, itemPath);
  const char* const i = itemInterface;
  auto text = [](std::string value) { return [value] { return value; }; };
  object_->registerProperty("Category").onInterface(i).withGetter(text("ApplicationStatus"));
  object_->registerProperty("Id").onInterface(i).withGetter(text("melobar"));
  object_->registerProperty("Title").onInterface(i).withGetter(text("Melobar"));
  object_->registerProperty("Status").onInterface(i).withGetter(text("Active"));
  object_->registerProperty("WindowId").onInterface(i).withGetter([] { return int32_t{0}; });
  // The theme icon for hosts that take names (Ayatana's take nothing else), the pixmap for
  // hosts that can't find it.
  object_->registerProperty("IconThemePath")
      .onInterface(i)
      .withGetter(text(statusIconThemePath().toStdString()));
  object_->registerProperty("IconName").onInterface(i).withGetter(text(statusIconName));
  object_->registerProperty("IconPixmap").onInterface(i).withGetter([this] { return icon_; });
  object_->registerProperty("OverlayIconName").onInterface(i).withGetter(text(""));
  object_->registerProperty("OverlayIconPixmap").onInterface(i).withGetter([] {
    return std::vector<Pixmap>{};
  });
  object_->registerProperty("AttentionIconName").onInterface(i).withGetter(text(""));
  object_->registerProperty("AttentionIconPixmap").onInterface(i).withGetter([] {
    return std::vector<Pixmap>{};
  });
  object_->registerProperty("AttentionMovieName").onInterface(i).withGetter(text(""));
  object_->registerProperty("ToolTip").onInterface(i).withGetter([this] { return toolTip(); });
  object_->registerProperty("ItemIsMenu").onInterface(i).withGetter([] { return false; });
  object_->registerProperty("Menu").onInterface(i).withGetter(
      [] { return sdbus::ObjectPath(DBusMenu::objectPath); });
  object_->registerProperty("XAyatanaLabel").onInterface(i).withGetter([this] { return label_; });
  object_->registerProperty("XAyatanaLabelGuide").onInterface(i).withGetter([this] {
    return label_;
  });
  object_->registerProperty("XAyatanaOrderingIndex").onInterface(i).withGetter([] {
    return uint32_t{0};
  });

  // Actions run from the loop, after the reply: they may block on the player for a while.
  object_->registerMethod("Activate").onInterface(i).implementedAs([this](int32_t x, int32_t y) {
    QTimer::singleShot(0, this, [this, x, y] { actions_.activate(x, y); });
  });
  object_->registerMethod("SecondaryActivate")
      .onInterface(i)
      .implementedAs([this](int32_t, int32_t) {
        QTimer::singleShot(0, this, [this] { actions_.togglePlay(); });
      });
  object_->registerMethod("ContextMenu").onInterface(i).implementedAs([](int32_t, int32_t) {});
  object_->registerMethod("Scroll").onInterface(i).implementedAs(
      [](int32_t, const std::string&) {});
  for (const char* name :
       {"NewTitle", "NewIcon", "NewAttentionIcon", "NewOverlayIcon", "NewToolTip"}) {
    object_->registerSignal(name).onInterface(i).withParameters<>();
  }
  object_->registerSignal("NewStatus").onInterface(i).withParameters<std::string>();
  object_->registerSignal("XAyatanaNewLabel")
      .onInterface(i)
      .withParameters<std::string, std::string>();
  object_->finishRegistration();

  // GNOME Shell's AppIndicator extension opens the menu on a single click and calls Activate
  // only on a double click: there the menu opening is the click that opens the panel. Hosts
  // that only ever show the menu (Ayatana's) open the panel from "Now Playing".
  menu_ = std::make_unique<DBusMenu>(
      connection,
      std::vector<DBusMenu::Entry>{{"Now Playing", [this] { actions_.showPanel(true); }},
                                   {"Quit", [this] { actions_.quit(); }}},
      [this] {
        if (menuOpeningIsAClick_ && actions_.menuOpenedByClick) {
          actions_.menuOpenedByClick();
        }
      });

  contentChanged();
  registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem() {
  // The item goes before its name: a host that still looks finds nothing half there.
  menu_.reset();
  object_.reset();
  watcherProxy_.reset();
  if (ownsServiceName_) {
    try {
      bus_.connection().releaseName(serviceName_);
    } catch (const sdbus::Error&) {
      // A broken bus took the name with it.
    }
  }
}

void StatusNotifierItem::registerWithWatcher() {
  menuOpeningIsAClick_ =
      ownerProcessName(bus_.connection(), watcherName) == std::optional<std::string>("gnome-shell");
  try {
    watcherProxy_ = sdbus::createProxy(bus_.connection(), watcherName, "/StatusNotifierWatcher");
    // Asynchronous: a watcher that reads our properties before it replies can't deadlock us.
    watcherProxy_->callMethodAsync("RegisterStatusNotifierItem")
        .onInterface(watcherName)
        .withArguments(serviceName_)
        .uponReplyInvoke([](const sdbus::Error*) {});
  } catch (const sdbus::Error&) {
    // No watcher now; the next one that comes gets the item.
  }
  bus_.process();
}

std::vector<StatusNotifierItem::Pixmap> StatusNotifierItem::iconPixmaps() const {
  // Panels show the icon even while the item shows text: the button's image, or else the
  // program's status icon. The host's colours are unknown: light ink in a dark rim reads on
  // light and dark bars.
  auto* button = item_.button();
  std::shared_ptr<platform::Image> image = button ? button->image() : nullptr;
  if (!image) {
    image = platform::Image::named("StatusBarButtonImage");
  }
  std::vector<Pixmap> pixmaps;
  if (!image) {
    return pixmaps;
  }
  for (const platform::Image* variant : {image.get(), image->highResolution().get()}) {
    if (!variant) {
      continue;
    }
    const QImage picture = withRim(toQImage(*variant), rimInk, rimColour);
    if (!picture.isNull()) {
      pixmaps.emplace_back(picture.width(), picture.height(), toArgb32NetworkOrder(picture));
    }
  }
  return pixmaps;
}

StatusNotifierItem::ToolTip StatusNotifierItem::toolTip() const {
  // The track in the title too: some hosts (LXQt) show only the title. Hosts read the body as
  // (a subset of) HTML: the player's text goes in escaped.
  if (toolTipText_.empty()) {
    return ToolTip(std::string(), std::vector<Pixmap>{}, std::string("Melobar"), std::string());
  }
  const std::string body = QString::fromStdString(toolTipText_).toHtmlEscaped().toStdString();
  return ToolTip(std::string(), std::vector<Pixmap>{}, toolTipText_, body);
}

void StatusNotifierItem::emitSignal(const char* name) {
  try {
    object_->emitSignal(name).onInterface(itemInterface);
  } catch (const sdbus::Error&) {
  }
}

void StatusNotifierItem::contentChanged() {
  auto* button = item_.button();
  const std::string& title = button ? button->title() : std::string();
  // The label as the item would show it (its share of the screen, elided); the tool tip gets
  // the text whole, as far as any item shows it.
  const QString text = boundedStatusText(title);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The host draws the label at its own scale, not ours: its share of the screen's device
  // pixels, measured in our font's points.
  const double screenWidth =
      screen ? screen->geometry().width() * screen->devicePixelRatio() : 1024.0;
  std::string label = title.empty()
                          ? std::string()
                          : elidedStatusText(text, QApplication::font(),
                                             statusTextMaxWidth(screenWidth, labelIconWidth))
                                .toStdString();
  std::string toolTipText = title.empty() ? std::string() : text.toStdString();
  auto icon = iconPixmaps();
  const bool labelChanged = label != label_;
  const bool toolTipChanged = toolTipText != toolTipText_;
  const bool iconChanged = icon != icon_;
  label_ = std::move(label);
  toolTipText_ = std::move(toolTipText);
  icon_ = std::move(icon);
  try {
    if (labelChanged) {
      // The guide is the label itself: hosts that size the item by it reserve what is shown.
      object_->emitSignal("XAyatanaNewLabel")
          .onInterface(itemInterface)
          .withArguments(label_, label_);
    }
    if (toolTipChanged) {
      emitSignal("NewToolTip");
    }
    if (iconChanged) {
      emitSignal("NewIcon");
    }
  } catch (const sdbus::Error&) {
  }
  bus_.process();
}

}  // namespace platform::qt
