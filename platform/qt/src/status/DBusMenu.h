#pragma once

#include <sdbus-c++/sdbus-c++.h>

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::qt {

// The desktop's menu interface (com.canonical.dbusmenu) for a flat menu of plain entries.
// Hosts such as GNOME's AppIndicator extension open it on a click on the item.
class DBusMenu {
 public:
  static constexpr const char* objectPath = "/MenuBar";

  struct Entry {
    std::string label;
    std::function<void()> onClicked;
    std::optional<bool> checked{};  // a radio entry, checked or not
  };

  // Entries get the ids 1, 2, ... in order; 0 is the root. `opened` and `closed` run when
  // the host says it has opened or closed the menu.
  DBusMenu(sdbus::IConnection& connection, std::vector<Entry> entries,
           std::function<void()> opened = {}, std::function<void()> closed = {});
  ~DBusMenu();

  // Replaces the entries (ids from 1 again) and tells hosts the layout changed.
  void setEntries(std::vector<Entry> entries);

 private:
  using Properties = std::map<std::string, sdbus::Variant>;
  using Layout = sdbus::Struct<int32_t, Properties, std::vector<sdbus::Variant>>;

  Properties propertiesOf(int32_t id) const;
  Layout layoutOf(int32_t id, int32_t depth) const;
  // Whether the event was for an entry or the root, which are known.
  bool handleEvent(int32_t id, const std::string& eventId);
  void runSoon(std::function<void()> action);

  std::vector<Entry> entries_;
  uint32_t revision_ = 1;
  std::function<void()> opened_;
  std::function<void()> closed_;
  // The context of clicks waiting to run: they go with the menu.
  QObject pending_;
  std::unique_ptr<sdbus::IObject> object_;
};

}  // namespace platform::qt
