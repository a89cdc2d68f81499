/*
 * Serves a one-level menu as a D-Bus object whose methods answer from entries_. Hosts read it
 * through GetLayout and the property calls, and report clicks through Event or EventGroup;
 * handleEvent picks the callback and runSoon leaves it to Qt's event loop. setEntries swaps the
 * entries and announces a new revision, upon which hosts can fetch the layout again. Nothing is
 * locked, so the connection has to be processed on the thread that calls setEntries.
 */
#include "status/DBusMenu.h"

#include <QTimer>

namespace platform::qt {

namespace {

constexpr const char* interfaceName = "com.canonical.dbusmenu";

}  // namespace

DBusMenu::DBusMenu(sdbus::IConnection& connection, std::vector<Entry> entries,
                   std::function<void()> opened, std::function<void()> closed)
    : entries_(std::move(entries)),
      opened_(std::move(opened)),
      closed_(std::move(closed)),
      object_(sdbus::createObject(connection, objectPath)) {
  // The list of wanted property names is ignored: each item comes with all it has.
  object_->registerMethod("GetLayout")
      .onInterface(interfaceName)
      .withInputParamNames("parentId", "recursionDepth", "propertyNames")
      .withOutputParamNames("revision", "layout")
      .implementedAs([this](int32_t parentId, int32_t depth, const std::vector<std::string>&) {
        return std::tuple<uint32_t, Layout>(revision_, layoutOf(parentId, depth));
      });
  object_->registerMethod("GetGroupProperties")
      .onInterface(interfaceName)
      .implementedAs([this](const std::vector<int32_t>& ids, const std::vector<std::string>&) {
        std::vector<sdbus::Struct<int32_t, Properties>> result;
        for (int32_t id : ids) {
          // The root counts as known: with 3 entries the ids 0 to 3 are answered, and others are
          // left out of the result rather than failing the call.
          if (id >= 0 && static_cast<std::size_t>(id) <= entries_.size()) {
            result.emplace_back(id, propertiesOf(id));
          }
        }
        return result;
      });
  object_->registerMethod("GetProperty")
      .onInterface(interfaceName)
      .implementedAs([this](int32_t id, const std::string& name) {
        // An unknown id gives an empty map, so it ends in the same error as an unknown name.
        const Properties properties = propertiesOf(id);
        auto found = properties.find(name);
        if (found == properties.end()) {
          throw sdbus::Error("org.freedesktop.DBus.Error.InvalidArgs", "no such property");
        }
        return found->second;
      });
  object_->registerMethod("Event")
      .onInterface(interfaceName)
      .implementedAs([this](int32_t id, const std::string& eventId, const sdbus::Variant&,
                            uint32_t) { handleEvent(id, eventId); });
  object_->registerMethod("EventGroup")
      .onInterface(interfaceName)
      .implementedAs(
          [this](const std::vector<sdbus::Struct<int32_t, std::string, sdbus::Variant, uint32_t>>&
                     events) {
            // Known events still run when others in the group fail: with 2 entries, clicks on 1
            // and 5 run the first entry and return {5}.
            std::vector<int32_t> unknown;
            for (const auto& event : events) {
              if (!handleEvent(event.get<0>(), event.get<1>())) {
                unknown.push_back(event.get<0>());
              }
            }
            return unknown;
          });
  object_->registerMethod("AboutToShow").onInterface(interfaceName).implementedAs([](int32_t) {
    // No refresh is needed before showing, since setEntries announces changes as they happen.
    return false;
  });
  object_->registerMethod("AboutToShowGroup")
      .onInterface(interfaceName)
      .implementedAs([](const std::vector<int32_t>&) {
        return std::tuple<std::vector<int32_t>, std::vector<int32_t>>{};
      });
  object_->registerProperty("Version").onInterface(interfaceName).withGetter([] {
    return uint32_t{3};
  });
  object_->registerProperty("TextDirection").onInterface(interfaceName).withGetter([] {
    return std::string("ltr");
  });
  object_->registerProperty("Status").onInterface(interfaceName).withGetter([] {
    return std::string("normal");
  });
  object_->registerProperty("IconThemePath").onInterface(interfaceName).withGetter([] {
    return std::vector<std::string>{};
  });
  object_->registerSignal("ItemsPropertiesUpdated")
      .onInterface(interfaceName)
      .withParameters<std::vector<sdbus::Struct<int32_t, Properties>>,
                      std::vector<sdbus::Struct<int32_t, std::vector<std::string>>>>();
  object_->registerSignal("LayoutUpdated")
      .onInterface(interfaceName)
      .withParameters<uint32_t, int32_t>();
  object_->registerSignal("ItemActivationRequested")
      .onInterface(interfaceName)
      .withParameters<int32_t, uint32_t>();
  // The object answers calls from here on, so all methods, properties and signals are registered
  // before it.
  object_->finishRegistration();
}

// Members go in reverse order of declaration: object_ first, so no call finds the entries gone,
// then pending_, which drops the actions still waiting.
DBusMenu::~DBusMenu() = default;

void DBusMenu::setEntries(std::vector<Entry> entries) {
  entries_ = std::move(entries);
  // Raised before the signal, so that the signal and a GetLayout that follows it carry the same
  // number: the first change announces 2.
  ++revision_;
  // The 0 is the root's id: the whole menu is to be read again, a changed label or check mark
  // included.
  object_->emitSignal("LayoutUpdated")
      .onInterface(interfaceName)
      .withArguments(revision_, int32_t{0});
}

// Gives an empty map for an id that is neither the root nor an entry. Entry ids start at 1, so id
// 1 is entries_[0].
DBusMenu::Properties DBusMenu::propertiesOf(int32_t id) const {
  Properties properties;
  if (id == 0) {
    properties["children-display"] = sdbus::Variant(std::string("submenu"));
  } else if (id > 0 && static_cast<std::size_t>(id) <= entries_.size()) {
    // An underscore would mark a mnemonic: doubled, it is shown as itself.
    std::string label;
    // "a_b" becomes "a__b".
    for (char c : entries_[static_cast<std::size_t>(id) - 1].label) {
      label += c;
      if (c == '_') {
        label += '_';
      }
    }
    properties["label"] = sdbus::Variant(label);
    // Tests whether the optional is set, not its value: false still makes a radio entry, with
    // state 0, and only an unset one is a plain entry.
    if (const auto checked = entries_[static_cast<std::size_t>(id) - 1].checked) {
      properties["toggle-type"] = sdbus::Variant(std::string("radio"));
      properties["toggle-state"] = sdbus::Variant(int32_t{*checked ? 1 : 0});
    }
    properties["enabled"] = sdbus::Variant(true);
    properties["visible"] = sdbus::Variant(true);
  }
  return properties;
}

DBusMenu::Layout DBusMenu::layoutOf(int32_t id, int32_t depth) const {
  std::vector<sdbus::Variant> children;
  // Entries have no children, so any depth but 0 gives the full menu, the protocol's -1 for "all
  // levels" included.
  if (id == 0 && depth != 0) {
    for (std::size_t i = 1; i <= entries_.size(); ++i) {
      const auto childId = static_cast<int32_t>(i);
      // Each child is wrapped in a variant because the layout type can't contain itself.
      children.emplace_back(Layout(childId, propertiesOf(childId), {}));
    }
  }
  return Layout(id, propertiesOf(id), std::move(children));
}

bool DBusMenu::handleEvent(int32_t id, const std::string& eventId) {
  // A host may still show an older, longer menu: a click on id 3 after setEntries left 2 entries
  // is refused here.
  if (id < 0 || static_cast<std::size_t>(id) > entries_.size()) {
    return false;
  }
  if (id == 0 && eventId == "opened") {
    runSoon(opened_);
  } else if (id == 0 && eventId == "closed") {
    runSoon(closed_);
  } else if (id > 0 && eventId == "clicked") {
    // The callback is copied, so it still runs if setEntries replaces the entries before the timer
    // fires.
    runSoon(entries_[static_cast<std::size_t>(id) - 1].onClicked);
  }
  // Other events on a known id, such as "hovered", are ignored but not reported as unknown.
  return true;
}

void DBusMenu::runSoon(std::function<void()> action) {
  // After the reply has gone out: the entry may end the program.
  QTimer::singleShot(0, &pending_, [action = std::move(action)] {
    // Callbacks may be unset, and calling an empty std::function throws.
    if (action) {
      action();
    }
  });
}

}  // namespace platform::qt
