#include "status/StatusNotifierItem.h"

#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QString>
#include <QTimer>
#include <chrono>
#include <optional>

#include "platform/NotificationCenter.h"
#include "shared/ImageConversion.h"
#include "status/StatusIcon.h"
#include "status/StatusMenu.h"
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

constexpr const char* gnomeShellName = "org.gnome.Shell";
// How long the item stays hidden at most while GNOME Shell closes its menu.
constexpr std::chrono::milliseconds shellMenuCloseLimit{1000};

}  // namespace

StatusNotifierItem::StatusNotifierItem(platform::ui::StatusItem& item, DBusConnectionOnQt& bus,
                                       StatusItemActions actions, std::function<void()> refused)
    : item_(item),
      bus_(bus),
      actions_(std::move(actions)),
      refused_(std::move(refused)),
      serviceName_("org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-" +
                   std::to_string(++itemsMade)),
      iconThemePath_(statusIconThemePath().toStdString()),
      iconName_(statusIconName) {
  auto& connection = bus_.connection();
  object_ = sdbus::createObject(connection, itemPath);
  const char* const i = itemInterface;
  auto text = [](std::string value) { return [value] { return value; }; };
  object_->registerProperty("Category").onInterface(i).withGetter(text("ApplicationStatus"));
  object_->registerProperty("Id").onInterface(i).withGetter(text("melobar"));
  object_->registerProperty("Title").onInterface(i).withGetter(text("Melobar"));
  object_->registerProperty("Status").onInterface(i).withGetter([this] { return status_; });
  object_->registerProperty("WindowId").onInterface(i).withGetter([] { return int32_t{0}; });
  // The theme icon for hosts that take names (Ayatana's take nothing else), the pixmap for
  // hosts that can't find it.
  object_->registerProperty("IconThemePath").onInterface(i).withGetter([this] {
    return iconThemePath_;
  });
  object_->registerProperty("IconName").onInterface(i).withGetter([this] { return iconName_; });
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
  // MATE's Ayatana indicator applet sends the middle click as this.
  object_->registerMethod("XAyatanaSecondaryActivate")
      .onInterface(i)
      .implementedAs(
          [this](uint32_t) { QTimer::singleShot(0, this, [this] { actions_.togglePlay(); }); });
  object_->registerMethod("ContextMenu").onInterface(i).implementedAs([](int32_t, int32_t) {});
  // The wheel: the volume, up louder; sideways does nothing. GNOME Shell counts otherwise.
  object_->registerMethod("Scroll").onInterface(i).implementedAs(
      [this](int32_t delta, const std::string& orientation) {
        if (QString::fromStdString(orientation)
                .compare(QLatin1String("vertical"), Qt::CaseInsensitive) != 0) {
          return;
        }
        const int notches =
            wheel_.add(watcherIsGnomeShell_ ? WheelNotches::unitsFromGnomeShell(delta) : delta);
        if (notches != 0) {
          QTimer::singleShot(0, this, [this, notches] { actions_.turnVolume(notches); });
        }
      });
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
  // only on a double click: there the menu opening is the click that opens the panel, and the
  // shell's menu is closed again at once, so that the panel shows alone (it has Quit itself).
  // The menu can't simply be empty (or gone) there: the extension then calls Activate on the
  // first single click only, and on later ones does nothing. Hosts that only ever show the
  // menu (Ayatana's) open the panel from "Now Playing".
  menu_ = std::make_unique<DBusMenu>(
      connection, statusMenu(item_, actions_, true),
      [this] {
        if (!watcherIsGnomeShell_) {
          return;
        }
        closeShellMenu();
        if (actions_.menuOpenedByClick) {
          actions_.menuOpenedByClick();
        }
      },
      [this] {
        // The shell has closed its menu: the item shows again.
        if (status_ == "Passive") {
          setStatus("Active");
        }
      });
  // The program's entries ("Show mpv") come and go with the player.
  platform::NotificationCenter::defaultCenter().addObserver(
      this, platform::ui::StatusItem::menuDidChangeNotification,
      [this](const platform::Notification&) {
        menu_->setEntries(statusMenu(item_, actions_, true));
      },
      &item_);

  contentChanged();
  // The name asked for, not awaited; the item goes to the watcher once the bus has answered.
  busProxy_ = sdbus::createProxy(connection, "org.freedesktop.DBus", "/org/freedesktop/DBus");
  busProxy_->callMethodAsync("RequestName")
      .onInterface("org.freedesktop.DBus")
      .withArguments(serviceName_, uint32_t{4})  // without queueing
      .uponReplyInvoke([this](const sdbus::Error* error, uint32_t answer) {
        ownsServiceName_ = error == nullptr && (answer == 1 || answer == 4);
        if (!ownsServiceName_) {
          // Watchers also accept the unique name; the item works without the well-known one.
          serviceName_ = bus_.connection().getUniqueName();
        }
        nameSettled_ = true;
        registerWithWatcher();
      });
  bus_.process();
}

StatusNotifierItem::~StatusNotifierItem() {
  platform::NotificationCenter::defaultCenter().removeObserver(this);
  // The item goes before its name: a host that still looks finds nothing half there.
  menu_.reset();
  object_.reset();
  watcherProxy_.reset();
  busProxy_.reset();
  if (ownsServiceName_) {
    try {
      // Sent, not awaited: a bus that has gone took the name with it.
      auto bus =
          sdbus::createProxy(bus_.connection(), "org.freedesktop.DBus", "/org/freedesktop/DBus");
      auto call = bus->createMethodCall("org.freedesktop.DBus", "ReleaseName");
      call << serviceName_;
      call.dontExpectReply();
      bus->callMethod(call);
    } catch (const sdbus::Error&) {
    }
  }
}

void StatusNotifierItem::registerWithWatcher() {
  if (!nameSettled_) {
    return;  // the name's answer registers it
  }
  try {
    // Who the watcher is, asked of the bus (which answers at once, and before it passes our
    // registration on, so before any event of the watcher's can come).
    learnWhetherTheWatcherIsGnomeShell();
    busProxy_->callMethodAsync("GetConnectionUnixProcessID")
        .onInterface("org.freedesktop.DBus")
        .withArguments(std::string(watcherName))
        .uponReplyInvoke([this](const sdbus::Error* error, uint32_t pid) {
          const auto watcher = error == nullptr ? processName(pid) : std::nullopt;
          // Cinnamon's watcher passes a name it finds only in IconThemePath on as the file's
          // path, looking for the symbolic variant first, and its applet loads a path only
          // when it has no "symbolic" in it: there the same picture under another name, from
          // a folder that holds it alone, drawn as it is. (A symbolic icon of the desktop's
          // own theme the applet recolours, but at 12 px, 3.7:1 on its grey bar; drawn as it
          // is, 18 px, 6.3:1.)
          std::string iconName = statusIconName;
          std::string themePath = statusIconThemePath().toStdString();
          if (watcher == "xapp-sn-watcher") {
            const QString asDrawn = statusIconAsDrawnThemePath();
            if (!asDrawn.isEmpty()) {
              iconName = statusIconAsDrawnName;
              themePath = asDrawn.toStdString();
            }
          }
          if (iconName != iconName_ || themePath != iconThemePath_) {
            iconName_ = std::move(iconName);
            iconThemePath_ = std::move(themePath);
            emitSignal("NewIcon");
            bus_.process();
          }
        });
    watcherProxy_ = sdbus::createProxy(bus_.connection(), watcherName, "/StatusNotifierWatcher");
    // Asynchronous: a watcher that reads our properties before it replies can't deadlock us.
    // A busy shell may take its time; nothing waits for it meanwhile.
    watcherProxy_->callMethodAsync("RegisterStatusNotifierItem")
        .onInterface(watcherName)
        .withTimeout(std::chrono::seconds(10))
        .withArguments(serviceName_)
        .uponReplyInvoke([this](const sdbus::Error* error) {
          // A watcher that refuses the item shows it nowhere. One that has not answered may
          // still show it: only a refusal counts.
          const bool refused = error != nullptr &&
                               error->getName() != "org.freedesktop.DBus.Error.NoReply" &&
                               error->getName() != "org.freedesktop.DBus.Error.Timeout";
          if (refused && refused_) {
            refused_();
          }
        });
  } catch (const sdbus::Error&) {
    // No watcher now; the next one that comes gets the item.
  }
  bus_.process();
}

void StatusNotifierItem::learnWhetherTheWatcherIsGnomeShell() {
  // GNOME Shell's extension runs in the shell and takes the watcher's name on the shell's own
  // connection, which also holds org.gnome.Shell: the bus says so, whatever the process is
  // called or whether its process is ours to look at (a sandbox). A watcher of its own
  // (snixembed, say) on a GNOME desktop is another connection, and gets the click as
  // Activate like any host. The bus answers both in the order asked.
  const unsigned question = ++ownerQuestion_;
  watcherOwner_.clear();
  busProxy_->callMethodAsync("GetNameOwner")
      .onInterface("org.freedesktop.DBus")
      .withArguments(std::string(watcherName))
      .uponReplyInvoke([this, question](const sdbus::Error* error, const std::string& owner) {
        if (question == ownerQuestion_) {
          watcherOwner_ = error == nullptr ? owner : std::string();
        }
      });
  busProxy_->callMethodAsync("GetNameOwner")
      .onInterface("org.freedesktop.DBus")
      .withArguments(std::string(gnomeShellName))
      .uponReplyInvoke([this, question](const sdbus::Error* error, const std::string& owner) {
        if (question == ownerQuestion_) {
          watcherIsGnomeShell_ =
              error == nullptr && !watcherOwner_.empty() && owner == watcherOwner_;
        }
      });
}

void StatusNotifierItem::closeShellMenu() {
  // GNOME Shell closes an item's menu when the item hides (Passive), and says "closed": the
  // item is Active again then, gone from the bar for a frame or two. Should the word not
  // come, the item comes back after a while all the same.
  if (status_ == "Passive") {
    return;
  }
  setStatus("Passive");
  const unsigned blink = ++statusBlinks_;
  QTimer::singleShot(shellMenuCloseLimit, this, [this, blink] {
    if (blink == statusBlinks_ && status_ == "Passive") {
      setStatus("Active");
    }
  });
}

void StatusNotifierItem::setStatus(const std::string& status) {
  if (status == status_) {
    return;
  }
  status_ = status;
  try {
    object_->emitSignal("NewStatus").onInterface(itemInterface).withArguments(status_);
  } catch (const sdbus::Error&) {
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
  // Hosts read the body as (a subset of) HTML: the player's text goes in escaped.
  return ToolTip(std::string(), std::vector<Pixmap>{}, toolTip_.title.toStdString(),
                 toolTip_.body.toHtmlEscaped().toStdString());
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
  StatusToolTip toolTip =
      button ? statusToolTipOf(*button) : StatusToolTip{QStringLiteral("Melobar"), QString()};
  auto icon = iconPixmaps();
  const bool labelChanged = label != label_;
  const bool toolTipChanged = toolTip != toolTip_;
  const bool iconChanged = icon != icon_;
  label_ = std::move(label);
  toolTip_ = std::move(toolTip);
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
