// text_choice.h - the fields an author chooses for a mark's texts.
//
// --name, --tel and --info each take the name of a field as the file names
// it (a CSV column, a GeoJSON property, a KML ExtendedData field), or a
// template of several, "{opening_hours} · {website}": each {field} its
// value, the text around them as it stands. A field without a value leaves
// out its part, and the text before it, so that "{a} · {b}" with only b
// reads "b". A text not chosen comes from the names of field_names.h.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class Import_Text_Choice {
 public:
  // No text chosen.
  Import_Text_Choice() = default;
  // The choices for Name, Tel and Info (nullopt: not chosen); nullopt, with
  // why (an unclosed '{', an empty field name) and the text it is about in
  // which, when one cannot be read.
  static std::optional<Import_Text_Choice> parse(
      const std::array<std::optional<std::string>, 3>& given, std::string& why, std::size_t& which);

  // Whether text k (Name, Tel, Info) is chosen.
  bool chosen(std::size_t k) const { return !templates_[k].parts.empty(); }
  // The fields the choices name, each once, in the order they first stand.
  std::span<const std::string> fields() const { return fields_; }
  // The index in fields() of the field named name, compared with ASCII
  // letters in any case and blanks around it ignored; nullopt for any other.
  // Inline, as every element or property of an import asks, and nearly
  // always no field is chosen.
  std::optional<std::size_t> wanted(std::string_view name) const {
    return fields_.empty() ? std::nullopt : wanted_among(name);
  }
  // Text k, its template filled with values (one for each of fields(), empty when it has none).
  std::string fill(std::size_t k, std::span<const std::string> values) const;

 private:
  std::optional<std::size_t> wanted_among(std::string_view name) const;
  struct Part {
    std::string text;                  // a literal, or empty
    std::optional<std::size_t> field;  // in fields_, for a {field}
  };
  struct Template {
    std::vector<Part> parts;
  };
  std::array<Template, 3> templates_;
  std::vector<std::string> fields_;  // as given; compared folded
};
