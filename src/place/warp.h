// warp.h - transforms from one plane onto another, and their fit to control points.
//
// A warp takes a point of the map's plane (metres or degrees) to a pixel of
// its picture, or back. Five kinds, from the stiffest to the most pliant:
// a similarity keeps shapes (scale, rotation, shift, the picture's Y
// downward against the plane's Y upward); an affine transform also shears;
// a projective one takes a photograph of a flat map taken at an angle; a
// polynomial of order 2 bends an old or hand-drawn map; a thin-plate spline
// passes through every control point and bends smoothly between them.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Plane_Point {
  double x;
  double y;
};

enum class Warp_Kind { similarity, affine, projective, polynomial2, tps };

// What each kind is called and needs: the one table the option, the
// messages and the fit read.
struct Warp_Kind_Info {
  Warp_Kind kind;
  std::string_view name;   // as --transform takes it: "affine"
  std::string_view title;  // in messages: "an affine transform"
  std::size_t least;       // the control points that fix it
  std::size_t unknowns;  // the numbers a least-squares fit finds (0: it passes through every point)
};
std::span<const Warp_Kind_Info> Warp_Kinds();
const Warp_Kind_Info& Warp_Info(Warp_Kind kind);
std::optional<Warp_Kind> Warp_Kind_Named(std::string_view name);

// The kind a fit takes when none is asked for: two points a similarity, more an affine transform.
Warp_Kind Warp_Default_Kind(std::size_t points);

// The largest set a thin-plate spline is fitted to: its system grows with the square of the points.
inline constexpr std::size_t WARP_TPS_MOST = 1000;

// x' = a x + b y + c,  y' = d x + e y + f.
struct Place_Affine {
  double a = 1, b = 0, c = 0, d = 0, e = 1, f = 0;

  Plane_Point apply(Plane_Point p) const { return {a * p.x + b * p.y + c, d * p.x + e * p.y + f}; }
  // The transform that undoes this one; nullopt when it folds the plane onto a line.
  std::optional<Place_Affine> inverse() const;
};

// One warp: `before` and `after` scale the points so that the fit is made
// on numbers near 1; between them the kind's own terms.
struct Place_Warp {
  Warp_Kind kind = Warp_Kind::affine;
  Place_Affine before, after;
  // similarity, affine, projective: (X, Y, W) = h (x, y, 1), the point X/W, Y/W.
  std::array<double, 9> h{1, 0, 0, 0, 1, 0, 0, 0, 1};
  // polynomial2: terms 1, x, y, x², xy, y²; tps: one weight a knot, then 1, x, y.
  std::vector<double> u, v;
  std::vector<Plane_Point> knots;  // tps

  Plane_Point apply(Plane_Point p) const;
  // The same transform, ready to take a point of the plane.
  static Place_Warp of(const Place_Affine& affine);
};

// The warp that undoes a similarity, affine or projective one exactly;
// nullopt for the other kinds, or when it folds the plane.
std::optional<Place_Warp> Warp_Inverse(const Place_Warp& warp);

// The derivative of the warp at p: how a small step there moves, [dX/dx, dX/dy, dY/dx, dY/dy].
std::array<double, 4> Warp_Jacobian(const Place_Warp& warp, Plane_Point p);

// One control point: where it is in the plane, and the pixel it must land on.
struct Place_Control {
  Plane_Point plane;
  Plane_Point pixel;
};

// The fit of a warp of one kind to control points, by least squares (a
// thin-plate spline through them), and how far each point is from it.
struct Place_Fit_Result {
  std::optional<Place_Warp> to_pixels;  // nullopt: the points do not fix the kind
  std::optional<Place_Warp> to_plane;   // the way back
  // For a set that fixes nothing: the indexes of the points at fault (two
  // that repeat a place, or all of them), and why.
  std::vector<std::size_t> faulty;
  std::string why;
  // Each point's distance in pixels from where the fit puts it, and their root mean square.
  std::vector<double> residuals;
  double rms = 0;
  // Where the fit of all the other points puts each point: nullopt when
  // they do not fix the kind without it.
  std::vector<std::optional<Plane_Point>> others_put;
  // How much each point decides the fit where it stands, from 0 to 1 (the
  // mean of its hat matrix's diagonal): a good point's leave-one-out error
  // is about the scatter of the pixels over the root of 1 - leverage. Zero
  // for a thin-plate spline, which passes through every point.
  std::vector<double> leverage;
};
Place_Fit_Result Place_Fit(std::span<const Place_Control> points, Warp_Kind kind);

// A point's leave-one-out error: how far the others put it from its pixel; nullopt when they
// cannot.
std::optional<double> Place_Leave_One_Out(const Place_Fit_Result& fit,
                                          std::span<const Place_Control> points, std::size_t i);

// The same error as a good point's would be at the fit's centre: times the root of 1 - leverage.
std::optional<double> Place_Leave_One_Out_Scaled(const Place_Fit_Result& fit,
                                                 std::span<const Place_Control> points,
                                                 std::size_t i);
