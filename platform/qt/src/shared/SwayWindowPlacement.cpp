#include "shared/SwayWindowPlacement.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWidget>
#include <cstdlib>

#include "shared/SwayIpc.h"

namespace platform::qt {

namespace {

constexpr int retryMs = 50;
constexpr int attempts = 40;

// The command that moves the window of this process with that title (a plain text: our
// windows' titles hold no quote nor pattern character) to `topLeft`, with `commands` first.
QString swayPlacementCommand(long processId, const QString& title, QPoint topLeft,
                             const QString& commands) {
  const QString criteria = QStringLiteral("[pid=%1 title=\"^%2$\"] ").arg(processId).arg(title);
  const QString move =
      QStringLiteral("move absolute position %1 %2").arg(topLeft.x()).arg(topLeft.y());
  return criteria + (commands.isEmpty() ? move : commands + QStringLiteral(", ") + move);
}

// Whether sway's reply says every part of the command was done (not so while sway has no
// window of that title yet).
bool swayCommandSucceeded(const QByteArray& reply) {
  const QJsonArray results = QJsonDocument::fromJson(reply).array();
  if (results.isEmpty()) {
    return false;
  }
  for (const auto& result : results) {
    if (!result.toObject().value(QStringLiteral("success")).toBool()) {
      return false;
    }
  }
  return true;
}

}  // namespace

SwayWindowPlacement::SwayWindowPlacement(QWidget& window, QString commands)
    : window_(window), commands_(std::move(commands)) {
  retry_.setSingleShot(true);
  retry_.setInterval(retryMs);
  connect(&retry_, &QTimer::timeout, this, [this] { attempt(); });
}

bool SwayWindowPlacement::applies() {
  static const bool applying = [] {
    const char* socket = std::getenv("SWAYSOCK");
    return socket != nullptr && *socket != '\0' &&
           QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
  }();
  return applying;
}

void SwayWindowPlacement::place(QPoint topLeft) {
  if (!applies()) {
    return;
  }
  target_ = topLeft;
  attemptsLeft_ = attempts;
  retry_.stop();
  attempt();
}

void SwayWindowPlacement::attempt() {
  if (attemptsLeft_ <= 0 || !window_.isVisible()) {
    return;
  }
  --attemptsLeft_;
  const QString command = swayPlacementCommand(static_cast<long>(::getpid()), window_.windowTitle(),
                                               target_, commands_);
  const auto reply = swayRequest(swayRunCommand, command.toUtf8());
  // Asked again only while sway answers that it has no such window yet: a sway that does not
  // answer at all would cost the bound each time.
  if (!reply || swayCommandSucceeded(*reply)) {
    attemptsLeft_ = 0;
    return;
  }
  retry_.start();
}

}  // namespace platform::qt
