// field_names.h - what files in the field call a mark's texts and its place.
//
// One table that every reader asks: a spreadsheet's header cell, a GeoJSON
// property, a KML ExtendedData field names the Name, Tel or Info of a mark
// (or a CSV's X, Y, Lat or Lon) when it is one of the names listed for it,
// compared with ASCII letters in any case and blanks around it ignored.
// Each field's names are listed most wanted first: of two that a feature
// gives, the earlier in the list is taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class Import_Field { x, y, name, tel, info, lat, lon };

struct Import_Field_Names {
  Import_Field field;
  std::string_view column;  // as messages name it: "X", "Tel", "Lat"
  std::span<const std::string_view> names;
};

// Every field, in the order of Import_Field.
std::span<const Import_Field_Names> Import_Fields();

// The field a source's name for one names, with its rank among that field's
// names (0 the most wanted); nullopt for a name of no field.
struct Import_Field_Match {
  Import_Field field;
  std::size_t rank;
};
std::optional<Import_Field_Match> Import_Field_Of(std::string_view name);

// The texts a feature's own fields give its mark: of the fields that name
// each of Name, Tel and Info, the most wanted; no other is kept.
class Import_Field_Texts {
 public:
  // Keeps value when name names a Name, Tel or Info more wanted than the one kept.
  void offer(std::string_view name, std::string_view value);
  // Text k (Name, Tel, Info); empty when no field gave it.
  const std::string& text(std::size_t k) const { return kept_[k].value; }
  // No text kept, the room kept for the next.
  void clear() {
    for (Kept& kept : kept_) {
      kept.rank = SIZE_MAX;
      kept.value.clear();
    }
  }

 private:
  struct Kept {
    std::size_t rank = SIZE_MAX;
    std::string value;
  };
  std::array<Kept, 3> kept_;
};
