#pragma once

#include "platform/ui/View.h"
#include "platform/ui/ViewPeer.h"

// Counts the content changes (a title or an image set) of the view it is the peer of.
class ContentChangeCounter final : public platform::ui::ViewPeer {
 public:
  explicit ContentChangeCounter(int& count) : count_(count) {}
  void viewChanged(platform::ui::View&, platform::ui::ViewChange change) override {
    count_ += change == platform::ui::ViewChange::Content ? 1 : 0;
  }

 private:
  int& count_;
};
