#pragma once

namespace platform::ui {

class Responder;

// Hooks `child` into the chain below `parent`. A child whose next responder is an inserted
// responder (a controller that took over its root view) keeps it, and that responder is hooked
// to `parent` instead, so the chain reads view -> controller -> parent.
void linkResponder(Responder& child, Responder* parent);

// Undoes linkResponder: every link from `child` on that points at `parent` is cleared.
void unlinkResponder(Responder& child, const Responder* parent);

}  // namespace platform::ui
