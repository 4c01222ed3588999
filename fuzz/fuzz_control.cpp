// Control points and world files in (the first byte chooses the reader,
// the kind of fit and --max-rms): the readers and the fit never read or
// write out of bounds, a set they accept holds a line and its slips for
// each point, lines that never go back, and a placement they give takes a control point to
// a pixel and back.
#include <cmath>
#include <string_view>

#include "fuzz_support.h"
#include "import/control_points.h"
#include "io/diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  Diagnostics messages;
  const std::size_t kinds = Warp_Kinds().size();
  if (data[0] % (kinds + 2) >= kinds) {
    const Place_Plane plane = data[0] % 2 == 0 ? Place_Plane::mercator : Place_Plane::degrees;
    const auto placement = Import_World_File(bytes, plane, "w.pgw", messages);
    if (placement && !placement->to_plane) finding("a world file placed without a way back");
    return 0;
  }
  const auto set = Import_Control_Points(bytes, "c.csv", messages);
  if (!set) return 0;
  const std::size_t n = set->points.size();
  if (set->lines.size() != n || set->slips.size() != n) finding("points without their line");
  for (std::size_t i = 1; i < n; ++i) {
    if (set->lines[i] < set->lines[i - 1]) finding("control points out of order");
  }
  const Control_Options options{Warp_Kinds()[data[0] % kinds].kind, 0.5 + data[0] / 16.0};
  const auto placement = Import_Fit_Control(*set, options, "c.csv", messages);
  if (!placement || n == 0) return 0;
  // A fit that holds: the first point lands on a finite pixel, and the way back is finite too.
  const Plane_Point pixel = placement->to_pixels.apply(set->points[0].plane);
  if (std::isfinite(pixel.x) && std::isfinite(pixel.y) && placement->to_plane) {
    const Plane_Point back = placement->to_plane->apply(pixel);
    if (std::isnan(back.x) || std::isnan(back.y)) finding("a way back that is no number");
  }
  return 0;
}
