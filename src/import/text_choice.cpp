/*
 * Turns up to three texts given by the user into templates of literal and field parts, then fills
 * them with values. parse() stores a field's name once in fields_ and the parts hold only its
 * index, so the values given to fill() must stand in the order of fields(). A caller matches its
 * own column or property names to those indexes through wanted(), which leaves the comparison to
 * wanted_among().
 */
#include "import/text_choice.h"

#include "io/utf8.h"

std::optional<Import_Text_Choice> Import_Text_Choice::parse(
    const std::array<std::optional<std::string>, 3>& given, std::string& why, std::size_t& which) {
  Import_Text_Choice choice;
  const auto field_index = [&choice](std::string_view name) {
    const std::string trimmed(Text_Trimmed(name));
    if (const auto at = choice.wanted(trimmed)) return *at;
    choice.fields_.push_back(trimmed);
    return choice.fields_.size() - 1;
  };
  for (std::size_t k = 0; k < given.size(); ++k) {
    if (!given[k]) continue;
    // Set before the text is read, so that a failure below points at the text that caused it.
    which = k;
    const std::string_view text = *given[k];
    std::vector<Part>& parts = choice.templates_[k].parts;
    if (text.find('{') == std::string_view::npos) {
      // A bare name is the one field.
      if (Text_Trimmed(text).empty()) {
        why = "names no field";
        return std::nullopt;
      }
      parts.push_back({{}, field_index(text)});
      continue;
    }
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t open = text.find('{', at);
      // With no further '{', open is npos and substr takes the rest of the text as the closing
      // literal.
      if (open != at) parts.push_back({std::string(text.substr(at, open - at)), std::nullopt});
      if (open == std::string_view::npos) break;
      const std::size_t close = text.find('}', open);
      if (close == std::string_view::npos) {
        why = "opens a field with '{' and never closes it with '}'";
        return std::nullopt;
      }
      const std::string_view name = text.substr(open + 1, close - open - 1);
      if (Text_Trimmed(name).empty()) {
        why = "holds {} without a field's name";
        return std::nullopt;
      }
      parts.push_back({{}, field_index(name)});
      at = close + 1;
    }
  }
  return choice;
}

std::optional<std::size_t> Import_Text_Choice::wanted_among(std::string_view name) const {
  const std::string_view key = Text_Trimmed(name);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (Text_Ascii_Same(fields_[i], key)) return i;
  }
  return std::nullopt;
}

std::string Import_Text_Choice::fill(std::size_t k, std::span<const std::string> values) const {
  // The text before the first field leads, that after the last ends; the
  // text between two fields stands only between two values.
  std::string lead, out, pending;
  bool seen_field = false, any = false;
  for (const Part& part : templates_[k].parts) {
    if (!part.field) {
      pending += part.text;
      continue;
    }
    if (!seen_field) {
      lead = std::move(pending);
      pending.clear();
      seen_field = true;
    }
    const std::string empty;
    const std::string& value = *part.field < values.size() ? values[*part.field] : empty;
    if (!value.empty()) {
      if (any) out += pending;
      out += value;
      any = true;
    }
    // Cleared even when the field was empty, so its separator goes with it: "{a}, {b}; {c}" with
    // 1, nothing and 3 gives "1; 3".
    pending.clear();
  }
  // Without a single value the text around the fields goes too, so no bare label is left.
  return any ? lead + out + pending : std::string();
}
