#pragma once

#include <optional>
#include <string>

#include "Audrix/Export.h"
#include "platform/Object.h"

// A read-through view of the track the player has loaded: it stores nothing, and every member
// is a fresh query to the player. Every member may be overridden; positionPercentage reaches
// duration() and position() through the virtual calls, so a derived class's versions count.
class AUDRIX_API Track : public platform::Object {
 public:
  Track();
  ~Track() override;

  // The answer unchanged: absent stays absent, an empty text stays empty.
  virtual std::optional<std::string> title() const;
  virtual std::optional<std::string> artist() const;
  virtual std::optional<std::string> artworkUrl() const;

  // position() / duration(), a fraction of the track (not clamped); 0.0 while the duration is
  // 0.0, in which case the position is not asked for.
  virtual double positionPercentage() const;
  // Seeks to fraction * duration() seconds. Nothing is sent while the duration is 0.0, nor when
  // the target is not a finite number.
  virtual void setPositionPercentage(double fraction);

  // Seconds; 0.0 when the player gives no usable answer.
  virtual double position() const;
  virtual double duration() const;

  // Extension: "get album of current track", passed through like title and artist. Declared
  // last so that the members before it keep their places in the class's virtual table, for
  // programs built against the library without it.
  virtual std::optional<std::string> album() const;
};
