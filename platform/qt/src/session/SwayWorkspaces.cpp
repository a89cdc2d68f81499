/*
 * Asks sway for its workspaces and turns the JSON reply into one rectangle per visible workspace,
 * in the order of the reply.
 */
#include "session/SwayWorkspaces.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "shared/SwayIpc.h"

namespace platform::qt {

std::vector<platform::ui::Rect> swayVisibleWorkspaceAreas() {
  std::vector<platform::ui::Rect> areas;
  const auto payload = swayRequest(swayGetWorkspaces);
  if (!payload) {
    return areas;
  }
  // A reply that is not a JSON array reads as an empty one, so it gives no areas.
  for (const auto& entry : QJsonDocument::fromJson(*payload).array()) {
    const QJsonObject workspace = entry.toObject();
    if (!workspace.value(QStringLiteral("visible")).toBool()) {
      continue;
    }
    const QJsonObject rect = workspace.value(QStringLiteral("rect")).toObject();
    const double width = rect.value(QStringLiteral("width")).toDouble();
    const double height = rect.value(QStringLiteral("height")).toDouble();
    // Missing or non-numeric members read as 0, so an entry without a usable rect is dropped here.
    if (width > 0.0 && height > 0.0) {
      areas.push_back(platform::ui::makeRect(rect.value(QStringLiteral("x")).toDouble(),
                                             rect.value(QStringLiteral("y")).toDouble(), width,
                                             height));
    }
  }
  return areas;
}

}  // namespace platform::qt
