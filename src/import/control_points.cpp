#include "import/control_points.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numbers>
#include <numeric>
#include <span>
#include <string>

#include "import/csv_cells.h"
#include "import/csv_rows.h"
#include "io/utf8.h"

namespace {

// A number as short as it can be written and read back the same, without
// an exponent, as the files write them (the longest double takes 328 places).
std::string number(double value) {
  std::array<char, 400> text{};
  const auto [end, failed] =
      std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  return failed == std::errc{} ? std::string(text.data(), end) : std::string("?");
}

// A table's column: the names it may have (lower case), the first the one
// messages use, and the largest number it may hold either way.
struct Column {
  std::vector<std::string_view> names;
  double most = std::numeric_limits<double>::max();
};
using Column_Names = std::vector<Column>;

// A pixel a picture can have: mark coordinates are 32-bit numbers.
constexpr double kMostPixel = std::numeric_limits<std::int32_t>::max();

// Half the Web Mercator world's width, in metres: the sphere's half circumference.
constexpr double kWorldMetres = 6378137 * std::numbers::pi;

// The rows of a table with a header naming columns, each as the numbers in
// those columns, with its line; nullopt, after errors at their lines, when
// a column is missing or a cell holds no number.
struct Numbers_Row {
  // One value per requested column, in the order of the request and not of the file; the callers
  // index it by that order.
  std::vector<double> values;
  std::size_t line;
};
std::optional<std::vector<Numbers_Row>> read_table(std::string_view text, std::size_t first_line,
                                                   const Column_Names& columns,
                                                   std::string_view where, Diagnostics& messages) {
  std::vector<std::size_t> index(columns.size(), SIZE_MAX);
  std::vector<Numbers_Row> rows;
  bool header = true, failed = false;
  const auto error = [&](std::size_t line, std::string message) {
    messages.add(where, line, Severity::error, "control points", std::move(message));
    failed = true;
  };
  std::string why;
  const bool read = Csv_Rows(
      text, first_line,
      [&](std::span<const std::string> cells, std::size_t line) {
        if (header) {
          header = false;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            for (std::size_t k = 0; k < cells.size() && index[c] == SIZE_MAX; ++k) {
              const std::string name = Text_Ascii_Lower(Text_Trimmed(cells[k]));
              if (std::find(columns[c].names.begin(), columns[c].names.end(), name) !=
                  columns[c].names.end())
                index[c] = k;
            }
          }
          std::string missing;
          for (std::size_t c = 0; c < columns.size(); ++c) {
            if (index[c] == SIZE_MAX)
              missing += (missing.empty() ? "" : ", ") + std::string(columns[c].names[0]);
          }
          if (!missing.empty()) error(line, "the header lacks the columns " + missing);
          return;
        }
        if (failed) return;
        Numbers_Row row{{}, line};
        for (std::size_t c = 0; c < columns.size(); ++c) {
          const std::string_view cell =
              index[c] < cells.size() ? std::string_view(cells[index[c]]) : "";
          const auto value = Csv_Decimal(cell);
          const std::string said = std::string(columns[c].names[0]) + " is " + Csv_Shown(cell);
          if (!value) {
            error(line, said + ", not a number");
          } else if (std::abs(*value) > columns[c].most) {
            error(line, said + ", beyond any picture: pixels reach " + number(columns[c].most) +
                            " either way");
          }
          row.values.push_back(value.value_or(0));
        }
        rows.push_back(std::move(row));
      },
      why);
  if (!read) error(first_line, "cannot read the control points: " + why);
  if (header && !failed) error(first_line, "no header line: the file is empty");
  if (failed) return std::nullopt;
  return rows;
}

// The plane a georeferencer's "#CRS: ..." line names; nullopt when it is neither.
std::optional<Place_Plane> plane_of(std::string_view crs) {
  const std::string text = Text_Ascii_Lower(crs);
  // Mercator must be tested first: a full description of EPSG:3857 also names the "WGS 84" system
  // it is based on, and would otherwise be taken for degrees.
  if (text.find("3857") != std::string::npos || text.find("pseudo-mercator") != std::string::npos) {
    return Place_Plane::mercator;
  }
  if (text.find("4326") != std::string::npos || text.find("\"wgs 84\"") != std::string::npos) {
    return Place_Plane::degrees;
  }
  return std::nullopt;
}

// A point given in degrees, in Web Mercator metres; nullopt after an error at line.
std::optional<Plane_Point> projected(Geo_Point at, std::size_t line, std::string_view where,
                                     Diagnostics& messages) {
  if (Place_Geo_Holds(at)) return Place_Mercator(at);
  messages.add(where, line, Severity::error, "control points",
               "latitude " + std::to_string(at.lat) + " and longitude " + std::to_string(at.lon) +
                   " lie" + Place_Beyond_Words(at));
  return std::nullopt;
}

std::optional<Control_Set> read_points_file(std::string_view bytes, std::string_view where,
                                            Diagnostics& messages) {
  std::size_t first_line = 1;
  std::optional<Place_Plane> plane;
  if (bytes.starts_with("#CRS:")) {
    const std::string_view crs = bytes.substr(0, bytes.find('\n'));
    plane = plane_of(crs);
    if (!plane) {
      messages.add(where, 1, Severity::error, "control points",
                   "the reference of the map coordinates is neither EPSG:4326 nor EPSG:3857: "
                   "set the georeferencer's target to one of them");
      return std::nullopt;
    }
    bytes.remove_prefix(std::min(crs.size() + 1, bytes.size()));
    first_line = 2;
  }
  const auto rows = read_table(bytes, first_line,
                               {{{"mapx"}},
                                {{"mapy"}},
                                {{"sourcex", "pixelx"}, kMostPixel},
                                {{"sourcey", "pixely"}, kMostPixel},
                                {{"enable"}}},
                               where, messages);
  if (!rows) return std::nullopt;
  if (!plane) {
    // Without the line, the numbers tell: degrees never pass 180.
    const bool degrees = std::all_of(rows->begin(), rows->end(), [](const Numbers_Row& row) {
      return std::abs(row.values[0]) <= 180 && std::abs(row.values[1]) <= 90;
    });
    plane = degrees ? Place_Plane::degrees : Place_Plane::mercator;
    messages.add(where, std::nullopt, Severity::note, "control points",
                 std::string("no #CRS line: the map coordinates are taken as ") +
                     (degrees ? "degrees (EPSG:4326)" : "Web Mercator metres (EPSG:3857)"));
  }
  Control_Set set;
  bool failed = false;
  for (const Numbers_Row& row : *rows) {
    if (row.values[4] == 0) continue;  // left out in the georeferencer
    const double map_x = row.values[0], map_y = row.values[1];
    const bool degrees = *plane == Place_Plane::degrees;
    std::optional<Plane_Point> at = Plane_Point{map_x, map_y};
    if (degrees) {
      at = projected({map_y, map_x}, row.line, where, messages);
    } else if (std::max(std::abs(map_x), std::abs(map_y)) > kWorldMetres) {
      messages.add(where, row.line, Severity::error, "control points",
                   "mapX " + number(map_x) + " and mapY " + number(map_y) +
                       " lie beyond the Web Mercator world, which reaches " + number(kWorldMetres) +
                       " m either way");
      at.reset();
    }
    failed = failed || !at;
    const Plane_Point pixel{row.values[2], -row.values[3]};
    set.points.push_back({at.value_or(Plane_Point{}), pixel});
    set.lines.push_back(row.line);
    std::vector<Control_Slip>& slips = set.slips.emplace_back();
    const std::string swapped =
        number(map_x) + ", " + number(map_y) + " fits as " + number(map_y) + ", " + number(map_x);
    if (!degrees) {
      slips.push_back({{{map_y, map_x}, pixel}, "mapX and mapY look swapped: " + swapped});
    } else if (Place_Geo_Holds({map_x, map_y})) {
      slips.push_back({{Place_Mercator({map_x, map_y}), pixel},
                       "latitude and longitude look swapped: " + swapped});
    }
    slips.push_back({{at.value_or(Plane_Point{}), {pixel.x, -pixel.y}},
                     "pixelY has the wrong sign (the georeferencer writes it negative): " +
                         number(row.values[3]) + " fits as " + number(-row.values[3])});
  }
  if (failed) return std::nullopt;
  return set;
}

std::optional<Control_Set> read_control_csv(std::string_view bytes, std::string_view where,
                                            Diagnostics& messages) {
  const auto rows = read_table(bytes, 1,
                               {{{"x"}, kMostPixel},
                                {{"y"}, kMostPixel},
                                {{"lat", "latitude"}},
                                {{"lon", "lng", "long", "longitude"}}},
                               where, messages);
  if (!rows) return std::nullopt;
  Control_Set set;
  bool failed = false;
  for (const Numbers_Row& row : *rows) {
    const double lat = row.values[2], lon = row.values[3];
    const auto at = projected({lat, lon}, row.line, where, messages);
    failed = failed || !at;
    const Plane_Point pixel{row.values[0], row.values[1]};
    set.points.push_back({at.value_or(Plane_Point{}), pixel});
    set.lines.push_back(row.line);
    std::vector<Control_Slip>& slips = set.slips.emplace_back();
    if (Place_Geo_Holds({lon, lat})) {
      slips.push_back({{Place_Mercator({lon, lat}), pixel},
                       "latitude and longitude look swapped: " + number(lat) + ", " + number(lon) +
                           " fits as " + number(lon) + ", " + number(lat)});
    }
  }
  if (failed) return std::nullopt;
  return set;
}

std::string fixed(double value, int decimals) {
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  return text.data();
}
std::string pixels(double value) {
  return fixed(value, 2) + " px";
}
std::string whole(double value) {
  return fixed(value, 0);
}
std::string kilometres(double metres) {
  return fixed(metres / 1000, 1) + " km";
}

// Small counts in words, as messages read.
std::string counted(std::size_t n) {
  constexpr std::array<std::string_view, 13> kWords{"zero", "one",    "two",   "three", "four",
                                                    "five", "six",    "seven", "eight", "nine",
                                                    "ten",  "eleven", "twelve"};
  return n < kWords.size() ? std::string(kWords[n]) : std::to_string(n);
}
std::string ordinal(std::size_t n) {
  constexpr std::array<std::string_view, 14> kWords{
      "",        "first",  "second", "third", "fourth",   "fifth",   "sixth",
      "seventh", "eighth", "ninth",  "tenth", "eleventh", "twelfth", "thirteenth"};
  return n < kWords.size() ? std::string(kWords[n]) : std::to_string(n) + "th";
}

// The judgements of the control points, in pixels where not said otherwise.
constexpr double kStandsOut = 3;    // a leave-one-out error this many times the others' scatter
constexpr double kLeast = 2;        // and at least this large stands out
constexpr double kFarAway = 10;     // a point this many times the others' spread away is far
constexpr double kMostStretch = 3;  // a pixel's ground this many times longer one way
constexpr double kMostShear = 20;   // degrees from a right angle between the picture's axes

// A point judged by the others: its index among those judged, how many
// times their scatter it lies from where they put it, how far a good point
// may lie, whether it lies farther, and their fit.
struct Judged_Point {
  std::size_t k;
  double standing;
  double within;
  bool stands_out;
  std::optional<std::size_t> partner;  // a point that, without this one, none of the others checks
  Place_Fit_Result without;
};
constexpr std::size_t kCandidates = 8;  // the largest leave-one-out errors judged a round
constexpr double kUnchecked = 0.95;     // a leverage beyond which the others hardly check a point
constexpr double kAlike = 1.5;  // two points whose removal leaves the others this alike are a tie

// The box around the places of every point but one, and how far a place lies outside it.
struct Area {
  Plane_Point low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
  double distance(Plane_Point p) const {
    return std::hypot(std::max({low.x - p.x, 0.0, p.x - high.x}),
                      std::max({low.y - p.y, 0.0, p.y - high.y}));
  }
};
Area area_of(std::span<const Place_Control> points, std::size_t but) {
  Area area;
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (k == but) continue;
    area.low = {std::min(area.low.x, points[k].plane.x), std::min(area.low.y, points[k].plane.y)};
    area.high = {std::max(area.high.x, points[k].plane.x),
                 std::max(area.high.y, points[k].plane.y)};
  }
  return area;
}

// One set of control points being judged: what is said of it, and the points named so far.
class Judging {
 public:
  Judging(const Control_Set& set, Warp_Kind kind, std::string_view where, Diagnostics& messages)
      : set_(set),
        kind_(kind),
        info_(Warp_Info(kind)),
        where_(where),
        messages_(messages),
        named_(set.points.size(), false) {}

  // A point far outside the others' area: a slip that brings it in is the error.
  void name_far_points();
  // Two points: a slip that brings them far nearer names both, as neither can tell which is off.
  void name_two_point_slip();
  // Each point judged by the others, where there are enough of them to tell which is off.
  void judge_by_others();
  // The residuals, what the set is too small to check or tell, and the set as a whole against
  // max_rms; the fit of the points not named.
  Place_Fit_Result say_the_fit(const Place_Fit_Result& fit,
                               const std::vector<std::optional<double>>& left_out, double max_rms);
  // A map plausibly keeps its sides and its right angles.
  void check_shape(const Place_Fit_Result& judged);

  bool refused() const { return refused_; }
  bool named(std::size_t i) const { return named_[i]; }

 private:
  std::span<const Place_Control> points() const { return set_.points; }
  std::size_t size() const { return set_.points.size(); }
  void at_line(std::size_t i, Severity severity, std::string_view what, std::string text) {
    messages_.add(where_, set_.lines[i], severity, what, std::move(text));
  }
  void on_file(Severity severity, std::string_view what, std::string text) {
    messages_.add(where_, std::nullopt, severity, what, std::move(text));
  }
  void slip_error(std::size_t i, const Control_Slip& slip) {
    at_line(i, Severity::error, "control points off", slip.said);
    named_[i] = refused_ = true;
  }

  const Control_Set& set_;
  Warp_Kind kind_;
  const Warp_Kind_Info& info_;
  std::string_view where_;
  Diagnostics& messages_;
  // Points the checks have named, so that the fit as a whole is judged without them.
  std::vector<bool> named_;
  bool refused_ = false;
};

void Judging::name_far_points() {
  const auto points = this->points();
  for (std::size_t i = 0; size() >= 3 && i < size(); ++i) {
    const Area others = area_of(points, i);
    const double span = std::hypot(others.high.x - others.low.x, others.high.y - others.low.y);
    const double away = others.distance(points[i].plane);
    if (!(away > kFarAway * span)) continue;
    for (const Control_Slip& slip : set_.slips[i]) {
      if (!named_[i] && others.distance(slip.fixed.plane) <= span) slip_error(i, slip);
    }
    if (named_[i]) continue;
    named_[i] = true;
    at_line(i, Severity::warning, "control points off",
            "this control point lies " + kilometres(away) +
                " from the area of the others, more than ten times as far as they spread: check "
                "its latitude and longitude");
  }
}

void Judging::name_two_point_slip() {
  const auto points = this->points();
  for (std::size_t i = 0; size() == 2 && i < size() && !named_[0]; ++i) {
    const Plane_Point other = points[1 - i].plane;
    const double apart = std::hypot(points[i].plane.x - other.x, points[i].plane.y - other.y);
    for (const Control_Slip& slip : set_.slips[i]) {
      const double fixed = std::hypot(slip.fixed.plane.x - other.x, slip.fixed.plane.y - other.y);
      if (named_[0] || !(fixed * kFarAway < apart)) continue;
      named_[0] = named_[1] = true;
      at_line(i, Severity::warning, "control points off",
              "the two control points lie " + kilometres(apart) + " apart, and " +
                  kilometres(fixed) + " if this one's slip is mended (" + slip.said +
                  "); two points cannot tell which is right: check both, and add a third");
    }
  }
}

void Judging::judge_by_others() {
  const auto points = this->points();
  // The worst first, then the rest without it, so that one bad point does not blame a good one.
  std::vector<std::size_t> active;
  for (std::size_t i = 0; i < size(); ++i) {
    if (!named_[i]) active.push_back(i);
  }
  // A round with fewer points may not judge more finely than one with more did.
  double least = kLeast;
  while (active.size() >= info_.least + 2) {
    std::vector<Place_Control> kept;
    for (const std::size_t i : active) kept.push_back(points[i]);
    const Place_Fit_Result judged = Place_Fit(kept, kind_);
    if (!judged.to_pixels) break;
    // Each error as a good point's would be at the centre, so that a point
    // far out, which the others reach only roughly, is not blamed for it.
    std::vector<double> errors, scaled;
    for (std::size_t k = 0; k < kept.size(); ++k) {
      errors.push_back(Place_Leave_One_Out(judged, kept, k).value_or(0));
      scaled.push_back(Place_Leave_One_Out_Scaled(judged, kept, k).value_or(0));
    }
    // The candidates: the largest leave-one-out errors; of them the one
    // that lies most times the others' scatter from where they put it.
    std::vector<std::size_t> order(kept.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&scaled](std::size_t p, std::size_t q) { return scaled[p] > scaled[q]; });
    std::vector<Judged_Point> judgements;
    for (std::size_t rank = 0; rank < std::min(order.size(), kCandidates); ++rank) {
      const std::size_t k = order[rank];
      if (!(errors[k] > kLeast)) continue;
      std::vector<Place_Control> others = kept;
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(k));
      Place_Fit_Result without = Place_Fit(others, kind_);
      if (!without.to_pixels) continue;
      // How far a good point may lie from where the others put it: the
      // scatter of the others about their own fit (for a spline, which
      // passes through them, the median of where they put each other).
      double scatter = 0;
      if (info_.unknowns > 0) {
        const double freedom =
            2.0 * static_cast<double>(others.size()) - static_cast<double>(info_.unknowns);
        scatter = without.rms *
                  std::sqrt(2 * static_cast<double>(others.size()) / std::max(freedom, 1.0));
      } else {
        std::vector<double> rest;
        for (std::size_t j = 0; j < others.size(); ++j) {
          rest.push_back(Place_Leave_One_Out_Scaled(without, others, j).value_or(0));
        }
        std::nth_element(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(rest.size() / 2),
                         rest.end());
        scatter = rest[rest.size() / 2];
      }
      const double within = std::max(kStandsOut * scatter, least);
      // A point the others then fix nearly alone is not checked by them: a tie with it.
      std::optional<std::size_t> partner;
      for (std::size_t j = 0; j < others.size() && j < without.leverage.size(); ++j) {
        if (without.leverage[j] > kUnchecked) partner = j < k ? j : j + 1;
      }
      judgements.push_back({k, scaled[k] / std::max(scatter, 1e-9), within, scaled[k] > within,
                            partner, std::move(without)});
    }
    std::sort(judgements.begin(), judgements.end(),
              [](const Judged_Point& p, const Judged_Point& q) { return p.standing > q.standing; });
    if (judgements.empty() || !judgements[0].stands_out) break;
    // A slip that puts a point where the others do names it, whatever else stands out.
    bool slipped = false;
    for (std::size_t rank = 0; rank < std::min<std::size_t>(judgements.size(), 2); ++rank) {
      const Judged_Point& j = judgements[rank];
      const std::size_t i = active[j.k];
      for (const Control_Slip& slip : set_.slips[i]) {
        const Plane_Point put = j.without.to_pixels->apply(slip.fixed.plane);
        if (!slipped &&
            std::hypot(put.x - slip.fixed.pixel.x, put.y - slip.fixed.pixel.y) <= j.within) {
          slip_error(i, slip);
          slipped = true;
          active.erase(active.begin() + static_cast<std::ptrdiff_t>(j.k));
        }
      }
      if (slipped) break;
    }
    if (slipped) continue;
    const Judged_Point& worst = judgements[0];
    const std::size_t i = active[worst.k];
    // Two points either of which, left out, lets the others agree: the set cannot tell which.
    const bool tie = judgements.size() > 1 && judgements[1].stands_out &&
                     judgements[1].standing * kAlike >= worst.standing;
    if (tie || worst.partner) {
      const std::size_t other = active[tie ? judgements[1].k : *worst.partner];
      named_[i] = named_[other] = true;
      at_line(std::min(i, other), Severity::warning, "control points off",
              "the control points at lines " + std::to_string(set_.lines[std::min(i, other)]) +
                  " and " + std::to_string(set_.lines[std::max(i, other)]) +
                  " do not agree with the others, and the others cannot tell which of the two is "
                  "off: check the pixels of both, or add points near them");
      break;
    }
    least = worst.within;
    named_[i] = true;
    const Plane_Point put = *judged.others_put[worst.k];
    at_line(i, Severity::warning, "control points off",
            "the other points put it at X=" + whole(put.x) + ", Y=" + whole(put.y) + ", " +
                pixels(errors[worst.k]) + " away: check its pixel");
    active.erase(active.begin() + static_cast<std::ptrdiff_t>(worst.k));
  }
}

Place_Fit_Result Judging::say_the_fit(const Place_Fit_Result& fit,
                                      const std::vector<std::optional<double>>& left_out,
                                      double max_rms) {
  const std::size_t n = size();
  if (n > info_.least) {
    for (std::size_t i = 0; i < n; ++i) {
      at_line(i, Severity::note, "residuals",
              "this control point lies " + pixels(fit.residuals[i]) +
                  " from where the fit puts it" +
                  (left_out[i] ? ", " + pixels(*left_out[i]) + " from where the others put it"
                               : std::string()));
    }
  }
  on_file(Severity::note, "residuals",
          std::string(info_.title) + " fitted to " + std::to_string(n) +
              " control points: root mean square of the residuals " + pixels(fit.rms));
  // What the set is too small to check or to tell.
  const std::string fixing = counted(info_.least);
  if (kind_ == Warp_Kind::tps) {
    if (n > info_.least) {
      on_file(Severity::note, "control points unchecked",
              "a thin-plate spline passes through every control point: only the errors where "
              "the others put each point check them");
    }
  } else if (n == info_.least) {
    on_file(Severity::note, "control points unchecked",
            "nothing checks " + fixing + " points: " + std::string(info_.title) + " fits any " +
                fixing + " exactly; a " + ordinal(info_.least + 1) + " would check them, and a " +
                ordinal(info_.least + 2) + " tell which is off");
  }
  std::vector<Place_Control> kept;
  for (std::size_t i = 0; i < n; ++i) {
    if (!named_[i]) kept.push_back(points()[i]);
  }
  const Place_Fit_Result kept_fit = kept.size() == n ? fit : Place_Fit(kept, kind_);
  const Place_Fit_Result& judged = kept_fit.to_pixels ? kept_fit : fit;
  if (kind_ != Warp_Kind::tps && judged.rms > max_rms) {
    on_file(Severity::warning, "control points off",
            std::string("the root mean square of the residuals") +
                (kept.size() == n ? "" : " without the points named") + ", " + pixels(judged.rms) +
                ", is above " + pixels(max_rms) +
                " (--max-rms): check the control points' pixels and places, or take a transform "
                "that bends (--transform)");
    if (n == info_.least + 1) {
      on_file(Severity::warning, "control points off",
              "with " + counted(n) + " control points, " + std::string(info_.title) +
                  " cannot tell which of them is off: each point's leave-one-out error answers "
                  "the same misfit; a " +
                  ordinal(n + 1) + " point would tell");
    }
  }
  return judged;
}

void Judging::check_shape(const Place_Fit_Result& judged) {
  Plane_Point centre{0, 0};
  for (const Place_Control& c : points()) {
    centre = {centre.x + c.plane.x / static_cast<double>(size()),
              centre.y + c.plane.y / static_cast<double>(size())};
  }
  const auto [a, b, c, d] = Warp_Jacobian(*judged.to_pixels, centre);
  if (a * d - b * c > 0) {
    on_file(Severity::warning, "control points off",
            "the fit mirrors the picture: check that the pixels' Y grows downward and that no "
            "X and Y were exchanged");
  }
  // The ground a step along the picture's X and along its Y covers.
  const double det = a * d - b * c;
  const Plane_Point across{d / det, -c / det}, down{-b / det, a / det};
  const double ratio = std::hypot(across.x, across.y) / std::hypot(down.x, down.y);
  const double angle =
      std::acos(std::clamp((across.x * down.x + across.y * down.y) /
                               (std::hypot(across.x, across.y) * std::hypot(down.x, down.y)),
                           -1.0, 1.0)) *
      180 / std::numbers::pi;
  if (std::max(ratio, 1 / ratio) > kMostStretch) {
    on_file(Severity::warning, "control points off",
            "the fit stretches the picture " + fixed(std::max(ratio, 1 / ratio), 1) +
                " times more one way than the other: check the control points");
  } else if (std::abs(angle - 90) > kMostShear) {
    on_file(Severity::warning, "control points off",
            "the fit shears the picture's axes " + fixed(std::abs(angle - 90), 0) +
                "\u00b0 from a right angle: check the control points");
  }
}

}  // namespace

std::optional<Control_Set> Import_Control_Points(std::string_view bytes, std::string_view where,
                                                 Diagnostics& messages) {
  // A byte order mark would hide the "#CRS:" start and stick to the first column name, so it goes
  // before either is looked at.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const std::string head = Text_Ascii_Lower(bytes.substr(0, bytes.find('\n')));
  // A .points file may lack the #CRS line, and is then known by the mapX column in its first line.
  if (bytes.starts_with("#CRS:") || head.find("mapx") != std::string::npos) {
    return read_points_file(bytes, where, messages);
  }
  return read_control_csv(bytes, where, messages);
}

std::optional<Placement> Import_Fit_Control(const Control_Set& set, const Control_Options& options,
                                            std::string_view where, Diagnostics& messages,
                                            std::vector<Control_Judged>* report) {
  const std::span<const Place_Control> points = set.points;
  const std::size_t n = points.size();
  const Warp_Kind kind = options.kind.value_or(Warp_Default_Kind(n));
  Judging judging(set, kind, where, messages);
  judging.name_far_points();
  judging.name_two_point_slip();
  if (judging.refused()) return std::nullopt;

  const Place_Fit_Result fit = Place_Fit(points, kind);
  if (!fit.to_pixels) {
    std::string lines;
    for (std::size_t k = 0; k < fit.faulty.size(); ++k) {
      lines += (k == 0                       ? ""
                : k + 1 == fit.faulty.size() ? " and "
                                             : ", ") +
               std::to_string(set.lines[fit.faulty[k]]);
    }
    const std::optional<std::size_t> first =
        fit.faulty.empty() ? std::nullopt : std::optional(set.lines[fit.faulty.front()]);
    messages.add(
        where, first, Severity::error, "control points",
        fit.faulty.size() < 2 ? fit.why : "the control points at lines " + lines + ": " + fit.why);
    return std::nullopt;
  }
  std::vector<std::optional<double>> left_out(n);
  for (std::size_t i = 0; i < n; ++i) left_out[i] = Place_Leave_One_Out(fit, points, i);
  judging.judge_by_others();
  if (judging.refused()) return std::nullopt;
  judging.check_shape(judging.say_the_fit(fit, left_out, options.max_rms));
  for (std::size_t i = 0; report != nullptr && i < n; ++i) {
    report->push_back({set.lines[i], points[i].pixel, fit.to_pixels->apply(points[i].plane),
                       fit.residuals[i], left_out[i], judging.named(i)});
  }
  return Placement{Place_Plane::mercator, *fit.to_pixels, fit.to_plane};
}

std::optional<Placement> Import_World_File(std::string_view bytes, Place_Plane plane,
                                           std::string_view where, Diagnostics& messages) {
  std::array<double, 6> v{};
  std::size_t count = 0, line = 0;
  // Lines end in LF, CR LF or CR, as the program that wrote the file had it.
  for (std::size_t begin = 0; begin < bytes.size(); ++line) {
    const std::size_t end = std::min(bytes.find_first_of("\r\n", begin), bytes.size());
    const std::string_view text = Text_Trimmed(bytes.substr(begin, end - begin));
    begin = end + (bytes.substr(end).starts_with("\r\n") ? 2 : 1);
    if (text.empty()) continue;
    const auto value = Csv_Decimal(text);
    if (!value || count == v.size()) {
      messages.add(where, line + 1, Severity::error, "world file",
                   count == v.size() ? "a world file holds six numbers, and this is a seventh line"
                                     : Csv_Shown(text) + " is not a number");
      return std::nullopt;
    }
    v[count++] = *value;
  }
  // Pixel to plane: x = A col + B row + C, y = D col + E row + F (the lines hold A, D, B, E, C, F).
  const Place_Affine to_plane{v[0], v[2], v[4], v[1], v[3], v[5]};
  const auto to_pixels = to_plane.inverse();
  if (count != v.size() || !to_pixels) {
    messages.add(where, std::nullopt, Severity::error, "world file",
                 count != v.size() ? "a world file holds six numbers, one a line; this one holds " +
                                         std::to_string(count)
                                   : "the pixel sizes are zero: the file places no picture");
    return std::nullopt;
  }
  return Place_Affine_Placement(plane, *to_pixels);
}
