#pragma once

#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "status/StatusItemActions.h"
#include "status/StatusItemPresenter.h"
#include "status/TrayManagerWatch.h"
#include "status/WheelNotches.h"

namespace platform::qt {

// The status item in an X11 system tray that speaks only the XEmbed protocol (i3bar, trayer,
// stalonetray, Budgie's tray): a small window of ours that the tray's manager embeds, drawn
// as the icon in ink that reads on the tray's own background. A left press opens the panel at
// the icon, as a host's Activate does; a middle press plays or pauses; the wheel sets the
// volume; a right press opens the menu ("Now Playing", "Quit"); the tool tip is the track and
// its album. Made for one manager: a manager that goes takes the embedding with it.
class XEmbedTrayIcon final : public QWidget, public StatusItemPresenter {
 public:
  static constexpr const char* windowTitle = "Melobar tray icon";

  XEmbedTrayIcon(platform::ui::StatusItem& item, TrayManagerWatch& tray, StatusItemActions actions);
  ~XEmbedTrayIcon() override;

  void contentChanged() override;
  void frameChanged() override {}
  void setHighlighted(bool) override {}
  unsigned long nativeWindow() const override;

  std::uint32_t manager() const { return manager_; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void showMenu(QPoint at);
  bool squeezed();
  void askAgain();
  static constexpr int maxNudges = 3;

  platform::ui::StatusItem& item_;
  TrayManagerWatch& tray_;
  StatusItemActions actions_;
  std::uint32_t manager_;
  QPointer<QMenu> menu_;
  WheelNotches wheel_;
  QTimer nudge_;
  int nudges_ = 0;
};

}  // namespace platform::qt
