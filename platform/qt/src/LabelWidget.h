#pragma once

#include <QLabel>

#include "WidgetPeers.h"
#include "platform/ui/TextField.h"

namespace platform::ui {
class TextField;
}

namespace platform::qt {

// A label that shows the model field's text as plain text, elided at the end when it doesn't
// fit (the whole text is then its tool tip); a click is a press on the model field.
class LabelWidget final : public QLabel {
 public:
  LabelWidget(platform::ui::TextField& field, QWidget* parent);
  void setFullText(const QString& text);
  const QString& fullText() const { return fullText_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void elide();
  platform::ui::TextField& field_;
  QString fullText_;
};

class LabelPeer final : public WidgetPeer {
 public:
  LabelPeer(platform::ui::TextField& field, LabelWidget* widget);

 private:
  void updateContent() override;
  platform::ui::TextField& field_;
  LabelWidget* widget_;
};

}  // namespace platform::qt
