/*
 * Checks parsed entries against a fixed table of control kinds. checkEntry finds the kind's rule,
 * asks formOf which form each attribute must have, and lets checkValue test the text, partly with
 * the parsers of Coder and TextField. The first problem ends the check and is returned in words;
 * an empty optional means the entry passed. A slider gets one more test, since its min and max
 * have to fit each other. kindSendsActions answers from the same table.
 */
#include "InterfaceSchema.h"

#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "platform/ui/Coder.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

namespace {

// The form a value must have. Each one needs a case in checkValue: a form without one would reach
// the final return there and accept any text.
enum class ValueForm {
  Text,
  Name,
  Message,
  Resource,
  Frame,
  Unit,
  Positive,
  Number,
  Flag,
  Color,
  Align
};

struct AttributeRule {
  std::string_view key;
  ValueForm form;
};

// What one kind takes beyond commonRules. sendsActions does double duty: it is the answer of
// kindSendsActions and it also admits the keys in controlRules.
struct KindRule {
  std::string_view kind;
  bool sendsActions;
  std::vector<AttributeRule> own;
};

constexpr std::array commonRules{
    AttributeRule{"id", ValueForm::Name},     AttributeRule{"class", ValueForm::Name},
    AttributeRule{"parent", ValueForm::Name}, AttributeRule{"outlet", ValueForm::Name},
    AttributeRule{"frame", ValueForm::Frame}, AttributeRule{"alpha", ValueForm::Unit},
    AttributeRule{"hidden", ValueForm::Flag}, AttributeRule{"accessibilityLabel", ValueForm::Text},
};
constexpr std::array controlRules{
    AttributeRule{"action", ValueForm::Message},
    AttributeRule{"enabled", ValueForm::Flag},
};

// The match is exact, including case, and null means an unknown kind. The table is static, so the
// returned pointer stays valid after the call.
const KindRule* findKind(const std::string& kind) {
  static const std::array<KindRule, 5> kinds{{
      {"view", false, {}},
      {"button", true, {{"title", ValueForm::Text}, {"image", ValueForm::Resource}}},
      {"label",
       true,
       {{"text", ValueForm::Text},
        {"color", ValueForm::Color},
        {"size", ValueForm::Positive},
        {"bold", ValueForm::Flag},
        {"align", ValueForm::Align}}},
      {"slider",
       true,
       {{"min", ValueForm::Number}, {"max", ValueForm::Number}, {"value", ValueForm::Number}}},
      {"imageview", true, {{"image", ValueForm::Resource}}},
  }};
  for (const auto& rule : kinds) {
    if (rule.kind == kind) {
      return &rule;
    }
  }
  return nullptr;
}

// The first match wins, from common to control to own rules, so an own rule that repeats a shared
// key would have no effect. Empty means the kind doesn't take the key, as with "action" on a view.
std::optional<ValueForm> formOf(const KindRule& kind, std::string_view key) {
  for (const auto& rule : commonRules) {
    if (rule.key == key) {
      return rule.form;
    }
  }
  if (kind.sendsActions) {
    for (const auto& rule : controlRules) {
      if (rule.key == key) {
        return rule.form;
      }
    }
  }
  for (const auto& rule : kind.own) {
    if (rule.key == key) {
      return rule.form;
    }
  }
  return std::nullopt;
}

bool isName(std::string_view text, bool allowColons) {
  if (text.empty()) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    const bool digit = c >= '0' && c <= '9';
    // Digits and colons are barred from the first place only: with colons allowed, "save:" and
    // "a2" pass while ":save" and "2a" fail. A hyphen fails here although the parser takes it in
    // keys and kinds.
    if (!(letter || (i > 0 && (digit || (allowColons && c == ':'))))) {
      return false;
    }
  }
  return true;
}

// A resource's name: path components of letters, digits, "_", "-" and ".", never "." or ".."
// alone, so that a name can't reach outside the resource folder.
bool isResourceName(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  std::size_t start = 0;
  // The equals sign matters for a trailing slash. For "icons/" the second pass starts at 6, the
  // text's size, finds an empty part and rejects the name; with a plain less-than the loop would
  // end and accept it.
  while (start <= text.size()) {
    const std::size_t slash = text.find('/', start);
    const std::string_view part = text.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (part.empty() || part == "." || part == "..") {
      return false;
    }
    for (const char c : part) {
      const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
      if (!allowed) {
        return false;
      }
    }
    if (slash == std::string_view::npos) {
      break;
    }
    start = slash + 1;
  }
  return true;
}

std::optional<std::string> checkValue(ValueForm form, const std::string& key,
                                      const std::string& value) {
  const Coder probe("", {{"v", value}});
  // Read up front for the three numeric forms; when it is empty, Unit, Positive and Number all
  // reject the value.
  const auto number = probe.number("v");
  const auto bad = [&](std::string_view what) {
    return "attribute " + key + "=\"" + value + "\" is not " + std::string(what);
  };
  switch (form) {
    case ValueForm::Text:
      return std::nullopt;
    case ValueForm::Name:
      return isName(value, false) ? std::nullopt : std::optional(bad("a name"));
    case ValueForm::Message:
      return isName(value, true) ? std::nullopt : std::optional(bad("a message name"));
    case ValueForm::Resource:
      return isResourceName(value) ? std::nullopt : std::optional(bad("a resource name"));
    case ValueForm::Frame:
      return Coder::parseFrame(value) ? std::nullopt
                                      : std::optional(bad("a frame \"x,y,width,height\""));
    case ValueForm::Unit:
      // Both ends count as inside, so 0 and 1 pass; Positive below leaves zero out.
      return number && *number >= 0.0 && *number <= 1.0 ? std::nullopt
                                                        : std::optional(bad("between 0 and 1"));
    case ValueForm::Positive:
      return number && *number > 0.0 ? std::nullopt : std::optional(bad("a positive number"));
    case ValueForm::Number:
      return number ? std::nullopt : std::optional(bad("a number"));
    case ValueForm::Flag:
      return value == "true" || value == "false" || value == "yes" || value == "no" ||
                     value == "1" || value == "0"
                 ? std::nullopt
                 : std::optional(bad("true or false"));
    case ValueForm::Color:
      return TextField::parseColor(value) ? std::nullopt
                                          : std::optional(bad("a colour (gray, black, white)"));
    case ValueForm::Align:
      return TextField::parseAlignment(value)
                 ? std::nullopt
                 : std::optional(bad("an alignment (left, center, right)"));
  }
  return std::nullopt;
}

}  // namespace

bool kindSendsActions(const std::string& kind) {
  const KindRule* rule = findKind(kind);
  // An unknown kind gives false, the same as a view; checkEntry is what tells the two apart.
  return rule != nullptr && rule->sendsActions;
}

std::optional<std::string> checkEntry(const InterfaceEntry& entry) {
  const KindRule* kind = findKind(entry.kind);
  if (kind == nullptr) {
    return "unknown kind \"" + entry.kind + "\" (view, button, label, slider, imageview)";
  }
  // The map is sorted by key, so the problem reported is the first by key and not by position: for
  // "button zoom=1 depth=2" it is depth.
  for (const auto& [key, value] : entry.attributes) {
    const auto form = formOf(*kind, key);
    if (!form) {
      return "unknown attribute \"" + key + "\" for a " + entry.kind;
    }
    if (auto problem = checkValue(*form, key, value)) {
      return problem;
    }
  }
  // Runs after the loop, when any min or max given is known to be a number. The defaults 0 and 100
  // must match those in Slider's constructor, or a line with just one bound is judged against the
  // wrong range: min=150 alone is compared with 100 and rejected. Equal bounds are rejected too.
  // The value attribute isn't compared with the range here, as Slider clamps it.
  if (entry.kind == "slider") {
    const Coder coder(entry.kind, entry.attributes);
    if (coder.number("min").value_or(0.0) >= coder.number("max").value_or(100.0)) {
      return std::string("a slider's min must be below its max");
    }
  }
  return std::nullopt;
}

}  // namespace platform::ui
