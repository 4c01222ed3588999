/*
 * Fits a warp from plane points to pixels through control points, applies and undoes it, and
 * measures how well each point agrees with the others. Place_Fit first refuses sets that cannot
 * fix a picture, then fit hands the rest to a linear, projective or spline solver; these bring the
 * places to a scale near 1 and solve their systems through Lu. A warp runs before, the kind's own
 * formula and after in that order, so its coefficients hold only in the frames they were fitted
 * in. The predictions and leverages gathered while fitting serve the leave-one-out functions
 * later.
 */
#include "place/warp.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace {

// The two numbers are the fewest control points and the unknowns to solve for. A point gives two
// equations, so 6 points just cover the 12 unknowns of polynomial2. The spline has 0 because its
// unknowns grow with the points.
constexpr std::array kKinds{
    Warp_Kind_Info{Warp_Kind::similarity, "similarity", "a similarity", 2, 4},
    Warp_Kind_Info{Warp_Kind::affine, "affine", "an affine transform", 3, 6},
    Warp_Kind_Info{Warp_Kind::projective, "projective", "a projective transform", 4, 8},
    Warp_Kind_Info{Warp_Kind::polynomial2, "polynomial2", "a polynomial of order 2", 6, 12},
    Warp_Kind_Info{Warp_Kind::tps, "tps", "a thin-plate spline", 3, 0},
};

// A square system held by its LU decomposition with partial pivoting, for
// solving it against several right-hand sides.
class Lu {
 public:
  // Nothing (singular) when a pivot falls below tiny times the largest entry.
  static std::optional<Lu> of(std::vector<double> m, std::size_t n, double tiny) {
    Lu lu{std::move(m), std::vector<std::size_t>(n), n};
    double largest = 0;
    for (const double x : lu.m_) largest = std::max(largest, std::abs(x));
    std::iota(lu.pivot_.begin(), lu.pivot_.end(), std::size_t{0});
    for (std::size_t k = 0; k < n; ++k) {
      std::size_t best = k;
      for (std::size_t i = k + 1; i < n; ++i) {
        if (std::abs(lu.at(i, k)) > std::abs(lu.at(best, k))) best = i;
      }
      // The limit is relative to the largest entry, so the scale of the matrix does not matter.
      // The negated comparison also refuses a NaN pivot and a matrix of zeros.
      if (!(std::abs(lu.at(best, k)) > tiny * largest)) return std::nullopt;
      if (best != k) {
        // The whole row is swapped, including the factors already stored left of the diagonal, so
        // that L stays in step with pivot_.
        for (std::size_t j = 0; j < n; ++j) std::swap(lu.at(k, j), lu.at(best, j));
        std::swap(lu.pivot_[k], lu.pivot_[best]);
      }
      for (std::size_t i = k + 1; i < n; ++i) {
        // The factor is kept in the place of the entry it eliminates: L fills the part below the
        // diagonal, its own diagonal of ones left implicit, and U the rest.
        const double f = lu.at(i, k) /= lu.at(k, k);
        if (f == 0) continue;
        for (std::size_t j = k + 1; j < n; ++j) lu.at(i, j) -= f * lu.at(k, j);
      }
    }
    return lu;
  }

  std::vector<double> solve(const std::vector<double>& b) const {
    std::vector<double> x(n_);
    for (std::size_t i = 0; i < n_; ++i) {
      // The right-hand side is read through pivot_, in the order the rows were swapped into; the
      // loop solves L first, and the next one solves U from the last row up.
      double s = b[pivot_[i]];
      for (std::size_t j = 0; j < i; ++j) s -= at(i, j) * x[j];
      x[i] = s;
    }
    for (std::size_t i = n_; i-- > 0;) {
      double s = x[i];
      for (std::size_t j = i + 1; j < n_; ++j) s -= at(i, j) * x[j];
      x[i] = s / at(i, i);
    }
    return x;
  }

 private:
  Lu(std::vector<double> m, std::vector<std::size_t> pivot, std::size_t n)
      : m_(std::move(m)), pivot_(std::move(pivot)), n_(n) {}
  double& at(std::size_t i, std::size_t j) { return m_[i * n_ + j]; }
  double at(std::size_t i, std::size_t j) const { return m_[i * n_ + j]; }

  std::vector<double> m_;
  std::vector<std::size_t> pivot_;
  std::size_t n_;
};

using Matrix3 = std::array<double, 9>;

// The largest projective set whose leave-one-out errors come from fitting the others anew.
constexpr std::size_t kExactRefits = 50;

// Row by row, with 0, 0, 1 below, so that affine and projective steps can be multiplied together.
Matrix3 matrix_of(const Place_Affine& t) {
  return {t.a, t.b, t.c, t.d, t.e, t.f, 0, 0, 1};
}

Matrix3 times(const Matrix3& p, const Matrix3& q) {
  Matrix3 r{};
  for (std::size_t i = 0; i < 3; ++i) {
    for (std::size_t j = 0; j < 3; ++j) {
      for (std::size_t k = 0; k < 3; ++k) r[i * 3 + j] += p[i * 3 + k] * q[k * 3 + j];
    }
  }
  return r;
}

// The centre and spread of points, as the affine map that takes them near the origin at scale 1.
Place_Affine normalising(std::span<const Plane_Point> points) {
  const auto n = static_cast<double>(points.size());
  Plane_Point m{0, 0};
  for (const Plane_Point& p : points) m = {m.x + p.x / n, m.y + p.y / n};
  double squares = 0;
  for (const Plane_Point& p : points)
    squares += (p.x - m.x) * (p.x - m.x) + (p.y - m.y) * (p.y - m.y);
  // s is the root mean square distance from the centre. Points that all coincide would make it 0,
  // so 1 stands in and the map only shifts.
  const double s = squares > 0 ? std::sqrt(squares / n) : 1;
  return {1 / s, 0, -m.x / s, 0, 1 / s, -m.y / s};
}

// The kind's terms at a normalised point, for the two coordinates of the
// pixel: row x and row y of the stacked least-squares design.
std::size_t term_count(Warp_Kind kind) {
  return Warp_Info(kind).unknowns;
}
void terms(Warp_Kind kind, Plane_Point q, std::vector<double>& row_x, std::vector<double>& row_y) {
  const std::size_t p = term_count(kind);
  row_x.assign(p, 0);
  row_y.assign(p, 0);
  if (kind == Warp_Kind::similarity) {
    // X = a x - b y + c, Y = -b x - a y + f: scale and turn, Y flipped.
    row_x = {q.x, -q.y, 1, 0};
    row_y = {-q.y, -q.x, 0, 1};
    return;
  }
  // Affine takes the first three terms and polynomial2 all six. Row x uses the first half of the
  // unknowns and row y the second, so the two coordinates share none. The order must match the one
  // in Place_Warp::apply and the unpacking in fit_linear.
  const std::array<double, 6> t{1, q.x, q.y, q.x * q.x, q.x * q.y, q.y * q.y};
  const std::size_t half = p / 2;
  for (std::size_t k = 0; k < half; ++k) row_x[k] = row_y[half + k] = t[k];
}

double kernel(Plane_Point p, Plane_Point q) {
  const double r2 = (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
  // This is r² log r², twice the usual r² log r; the weights absorb the factor. At r = 0 the limit
  // is 0, while the logarithm itself would give minus infinity.
  return r2 > 0 ? r2 * std::log(r2) : 0;
}

// The two lists hold one entry a point, in the order of the points. A prediction is empty when the
// others cannot give one. A leverage near 1 means that the fit follows the point whatever the
// others say, and near 0 that it hardly heeds it.
struct Fitted {
  Place_Warp warp;
  std::vector<std::optional<Plane_Point>> others_put;  // filled when asked for
  std::vector<double> leverage;                        // the same
};

// Similarity, affine and polynomial: linear least squares over the stacked
// design, and each point's leave-one-out prediction from its leverage.
std::optional<Fitted> fit_linear(std::span<const Place_Control> points, Warp_Kind kind,
                                 bool leave_out) {
  std::vector<Plane_Point> planes;
  for (const Place_Control& c : points) planes.push_back(c.plane);
  Fitted fitted;
  Place_Warp& warp = fitted.warp;
  warp.kind = kind;
  // Without this the polynomial's sums would mix 1 with fourth powers of metres: a place at x =
  // 1,300,000 adds about 3e24 beside 1, and the relative pivot test in Lu would take a sound set
  // for a singular one.
  warp.before = normalising(planes);
  const std::size_t p = term_count(kind);
  std::vector<double> normal(p * p, 0), rhs(p, 0), rx, ry;
  for (const Place_Control& c : points) {
    terms(kind, warp.before.apply(c.plane), rx, ry);
    for (std::size_t i = 0; i < p; ++i) {
      // The normal equations are summed point by point, so the design itself is never stored. Both
      // rows go into one system because a similarity shares its scale and turn between the two
      // coordinates.
      for (std::size_t j = 0; j < p; ++j) normal[i * p + j] += rx[i] * rx[j] + ry[i] * ry[j];
      rhs[i] += rx[i] * c.pixel.x + ry[i] * c.pixel.y;
    }
  }
  const auto lu = Lu::of(normal, p, 1e-12);
  // Enough points may still not fix the kind: six points on one circle or other conic leave
  // polynomial2 undetermined.
  if (!lu) return std::nullopt;
  const std::vector<double> beta = lu->solve(rhs);
  if (kind == Warp_Kind::polynomial2) {
    warp.u.assign(beta.begin(), beta.begin() + 6);
    warp.v.assign(beta.begin() + 6, beta.end());
  } else if (kind == Warp_Kind::similarity) {
    // Unpacks the unknowns a, b, c, f of terms into a 3 x 3 matrix: X = a x - b y + c and Y = -b x
    // - a y + f.
    warp.h = {beta[0], -beta[1], beta[2], -beta[1], -beta[0], beta[3], 0, 0, 1};
  } else {
    // The constant comes first in terms but last in a matrix row, hence the changed order: beta[0]
    // is the shift of X and beta[3] that of Y.
    warp.h = {beta[1], beta[2], beta[0], beta[4], beta[5], beta[3], 0, 0, 1};
  }
  if (!leave_out) return fitted;
  // The inverse of the normal matrix, a column at a time.
  std::vector<double> inverse(p * p);
  for (std::size_t j = 0; j < p; ++j) {
    std::vector<double> e(p, 0);
    e[j] = 1;
    const std::vector<double> column = lu->solve(e);
    for (std::size_t i = 0; i < p; ++i) inverse[i * p + j] = column[i];
  }
  const auto quad = [&](const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0;
    for (std::size_t i = 0; i < p; ++i) {
      for (std::size_t j = 0; j < p; ++j) s += a[i] * inverse[i * p + j] * b[j];
    }
    return s;
  };
  for (const Place_Control& c : points) {
    terms(kind, warp.before.apply(c.plane), rx, ry);
    // Without the point, its residual grows by (I - H)^-1, H its 2 x 2 block of the hat matrix.
    const double hxx = quad(rx, rx), hxy = quad(rx, ry), hyy = quad(ry, ry);
    const double m00 = 1 - hxx, m01 = -hxy, m11 = 1 - hyy;
    const double det = m00 * m11 - m01 * m01;
    // The mean of the block's diagonal. These means add up to half the number of unknowns, so
    // three points under an affine fit have 1 each.
    fitted.leverage.push_back((hxx + hyy) / 2);
    // A point that alone fixes some part of the warp leaves I - H singular: the others say nothing
    // certain about where it belongs, so it gets no prediction.
    if (!(det > 1e-9)) {
      fitted.others_put.emplace_back(std::nullopt);
      continue;
    }
    const Plane_Point at = warp.apply(c.plane);
    const double r0 = c.pixel.x - at.x, r1 = c.pixel.y - at.y;
    const double e0 = (m11 * r0 - m01 * r1) / det, e1 = (m00 * r1 - m01 * r0) / det;
    // The prediction is the given pixel less the grown residual. With a leverage of 0.75 in both
    // directions and no cross term, a residual of 1 pixel becomes an error of 4.
    fitted.others_put.emplace_back(Plane_Point{c.pixel.x - e0, c.pixel.y - e1});
  }
  return fitted;
}

// The projective fit's eight unknowns: two rows of its design a point.
using Projective_Rows = std::array<std::array<double, 8>, 2>;

// Adds a row of the design, with its goal, to the normal equations of the eight unknowns.
void add_row(std::vector<double>& normal, std::vector<double>* rhs,
             const std::array<double, 8>& row, double goal) {
  // Adds the row's outer product with itself. rhs may be null when only the matrix is wanted, as
  // for leverages, and goal then goes unused.
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 8; ++j) normal[i * 8 + j] += row[i] * row[j];
    if (rhs != nullptr) (*rhs)[i] += row[i] * goal;
  }
}

// How the point (X, Y) that h takes q to moves with each unknown: the two rows of derivatives.
Projective_Rows derivatives(std::span<const double> h, Plane_Point q, Plane_Point& at) {
  const auto [x, y] = q;
  // The ninth entry of h is fixed at 1, which leaves eight unknowns. The last two act through the
  // denominator, so their derivatives carry the mapped point: if (1, 1) lands at (2, 2) with d =
  // 1, X changes by -2 for each unit of h[6].
  const double d = h[6] * x + h[7] * y + 1;
  at = {(h[0] * x + h[1] * y + h[2]) / d, (h[3] * x + h[4] * y + h[5]) / d};
  return {{{x / d, y / d, 1 / d, 0, 0, 0, -x * at.x / d, -y * at.x / d},
           {0, 0, 0, x / d, y / d, 1 / d, -x * at.y / d, -y * at.y / d}}};
}

// Projective: the direct linear solution on normalised points, then
// Levenberg-Marquardt steps on the pixels' distances.
std::optional<Place_Warp> fit_projective(std::span<const Place_Control> points,
                                         const Place_Warp* start) {
  std::vector<Plane_Point> planes, pixels;
  for (const Place_Control& c : points) {
    planes.push_back(c.plane);
    pixels.push_back(c.pixel);
  }
  Place_Warp warp;
  warp.kind = Warp_Kind::projective;
  std::vector<Plane_Point> q, t;
  if (start != nullptr) {
    // A refit keeps the frames of start, because its h, used below as the first guess, has meaning
    // only in them.
    warp = *start;
  } else {
    warp.before = normalising(planes);
    const auto out = normalising(pixels);
    // after leads from the unit frame back to pixels, so it is the inverse of the pixels'
    // normalising map; to_unit below turns it round again to bring the goals into that frame.
    warp.after = *out.inverse();
  }
  const auto to_unit = *warp.after.inverse();
  for (const Place_Control& c : points) {
    q.push_back(warp.before.apply(c.plane));
    t.push_back(to_unit.apply(c.pixel));
  }
  std::vector<double> h(8);
  if (start == nullptr) {
    std::vector<double> normal(64, 0), rhs(8, 0);
    for (std::size_t k = 0; k < q.size(); ++k) {
      const auto [x, y] = q[k];
      const auto [X, Y] = t[k];
      // X = (h0 x + h1 y + h2) / (h6 x + h7 y + 1), multiplied out, is linear in the unknowns.
      // This weights each point's error by its denominator, so the answer is only a start for the
      // steps below.
      add_row(normal, &rhs, {x, y, 1, 0, 0, 0, -x * X, -y * X}, X);
      add_row(normal, &rhs, {0, 0, 0, x, y, 1, -x * Y, -y * Y}, Y);
    }
    const auto lu = Lu::of(normal, 8, 1e-12);
    if (!lu) return std::nullopt;
    h = lu->solve(rhs);
  } else {
    std::copy(warp.h.begin(), warp.h.begin() + 8, h.begin());
  }
  // Returns the sum of squared distances for g and, when step is given, also the damped step from
  // g. The distances are in the unit frame; as one scale serves both axes, the least sum there is
  // the least in pixels too.
  const auto cost_and_step = [&](const std::vector<double>& g, double lambda,
                                 std::vector<double>* step) {
    std::vector<double> normal(64, 0), rhs(8, 0);
    double cost = 0;
    for (std::size_t k = 0; k < q.size(); ++k) {
      Plane_Point at{};
      const Projective_Rows rows = derivatives(g, q[k], at);
      const std::array<double, 2> r{t[k].x - at.x, t[k].y - at.y};
      cost += r[0] * r[0] + r[1] * r[1];
      if (step == nullptr) continue;
      add_row(normal, &rhs, rows[0], r[0]);
      add_row(normal, &rhs, rows[1], r[1]);
    }
    if (step != nullptr) {
      // A small lambda leaves nearly the full Gauss-Newton step; a large one shortens it and turns
      // it towards steepest descent. An empty step tells the caller that the system was singular.
      for (std::size_t i = 0; i < 8; ++i) normal[i * 8 + i] *= 1 + lambda;
      const auto lu = Lu::of(normal, 8, 1e-15);
      *step = lu ? lu->solve(rhs) : std::vector<double>{};
    }
    return cost;
  };
  double lambda = 1e-6, cost = cost_and_step(h, 0, nullptr);
  for (int round = 0; round < 100 && cost > 0; ++round) {
    std::vector<double> step;
    cost_and_step(h, lambda, &step);
    if (step.empty()) break;
    std::vector<double> trial(8);
    double size = 0;
    for (std::size_t i = 0; i < 8; ++i) trial[i] = h[i] + step[i], size += step[i] * step[i];
    const double trial_cost = cost_and_step(trial, 0, nullptr);
    // Only a step that lowers the cost is taken, so h never gets worse; a NaN cost fails the test
    // as well. After a refusal h stays and the same place is tried again with ten times the
    // damping.
    if (trial_cost < cost) {
      h = trial, cost = trial_cost, lambda = std::max(lambda / 10, 1e-12);
    } else {
      lambda *= 10;
    }
    // Stops when the step has become negligible beside values near 1, or when even heavy damping
    // finds nothing better.
    if (size < 1e-26 || lambda > 1e8) break;
  }
  warp.h = {h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], 1};
  for (const Plane_Point& p : q) {
    // The denominator is 1 at the frame's origin, so it must be positive at each point for all of
    // them to lie on the same side of the line that maps to infinity. Otherwise the formula would
    // fold part of the plane over.
    if (!(h[6] * p.x + h[7] * p.y + 1 > 0)) return std::nullopt;  // a point behind the horizon
  }
  return warp;
}

// Each point's leverage on a projective fit, from its derivatives there.
void projective_leverage(std::span<const Place_Control> points, bool predict, Fitted& fitted) {
  const Place_Warp& warp = fitted.warp;
  std::vector<Projective_Rows> rows;
  std::vector<double> normal(64, 0);
  for (const Place_Control& c : points) {
    Plane_Point at{};
    rows.push_back(derivatives(warp.h, warp.before.apply(c.plane), at));
    for (const auto& row : rows.back()) add_row(normal, nullptr, row, 0);
  }
  // Should the system prove singular, these values remain: full leverage and no predictions.
  fitted.leverage.assign(points.size(), 1);
  if (predict) fitted.others_put.assign(points.size(), std::nullopt);
  const auto lu = Lu::of(normal, 8, 1e-15);
  if (!lu) return;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    std::array<std::vector<double>, 2> solved;
    for (std::size_t r = 0; r < 2; ++r) {
      solved[r] = lu->solve(std::vector<double>(rows[k][r].begin(), rows[k][r].end()));
    }
    const auto dot = [&](std::size_t r, std::size_t q) {
      double sum = 0;
      for (std::size_t i = 0; i < 8; ++i) sum += rows[k][r][i] * solved[q][i];
      return sum;
    };
    const double hxx = dot(0, 0), hxy = dot(0, 1), hyy = dot(1, 1);
    fitted.leverage[k] = (hxx + hyy) / 2;
    const double m00 = 1 - hxx, m01 = -hxy, m11 = 1 - hyy, det = m00 * m11 - m01 * m01;
    if (!predict || !(det > 1e-9)) continue;
    // As for a linear fit, from the derivatives at the answer: the others' fit without the point.
    const Plane_Point at = warp.apply(points[k].plane);
    const double r0 = points[k].pixel.x - at.x, r1 = points[k].pixel.y - at.y;
    // The derivatives are in the unit frame and the residuals in pixels, but the hat block has no
    // unit, since one scale applies to both axes. It can therefore correct pixels directly.
    fitted.others_put[k] = Plane_Point{points[k].pixel.x - (m11 * r0 - m01 * r1) / det,
                                       points[k].pixel.y - (m00 * r1 - m01 * r0) / det};
  }
}

// Thin-plate spline through the points, and each point's leave-one-out
// prediction by Rippa's rule: the weight over the inverse's diagonal.
std::optional<Fitted> fit_tps(std::span<const Place_Control> points, bool leave_out) {
  std::vector<Plane_Point> planes;
  for (const Place_Control& c : points) planes.push_back(c.plane);
  Fitted fitted;
  Place_Warp& warp = fitted.warp;
  warp.kind = Warp_Kind::tps;
  warp.before = normalising(planes);
  // One weight a point, and three more unknowns for the flat part 1, x, y.
  const std::size_t n = points.size(), m = n + 3;
  for (const Plane_Point& p : planes) warp.knots.push_back(warp.before.apply(p));
  std::vector<double> a(m * m, 0), bx(m, 0), by(m, 0);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) a[i * m + j] = kernel(warp.knots[i], warp.knots[j]);
    const std::array<double, 3> p{1, warp.knots[i].x, warp.knots[i].y};
    // The same terms go in as columns and as rows. The last three rows, whose right-hand side
    // stays 0, make the weights sum to zero, also when multiplied by x or by y, so that the
    // bending part does not take over the flat part's work.
    for (std::size_t k = 0; k < 3; ++k) a[i * m + n + k] = a[(n + k) * m + i] = p[k];
    bx[i] = points[i].pixel.x;
    by[i] = points[i].pixel.y;
  }
  const auto lu = Lu::of(a, m, 1e-13);
  if (!lu) return std::nullopt;
  warp.u = lu->solve(bx);
  warp.v = lu->solve(by);
  if (!leave_out) return fitted;
  // The spline passes through its points, so residuals tell nothing here. A leverage of 0 makes
  // Place_Leave_One_Out_Scaled hand back the error unchanged.
  fitted.leverage.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::vector<double> e(m, 0);
    e[i] = 1;
    // Solving for a unit vector gives column i of the inverse, of which only the diagonal entry is
    // needed. With three points, leaving one out falls below the least a spline takes, so none
    // gets a prediction.
    const double diagonal = lu->solve(e)[i];
    if (n - 1 < Warp_Info(Warp_Kind::tps).least || !(std::abs(diagonal) > 1e-12)) {
      fitted.others_put.emplace_back(std::nullopt);
      continue;
    }
    fitted.others_put.emplace_back(Plane_Point{points[i].pixel.x - warp.u[i] / diagonal,
                                               points[i].pixel.y - warp.v[i] / diagonal});
  }
  return fitted;
}

std::optional<Fitted> fit(std::span<const Place_Control> points, Warp_Kind kind, bool leave_out) {
  if (kind == Warp_Kind::tps) return fit_tps(points, leave_out);
  if (kind != Warp_Kind::projective) return fit_linear(points, kind, leave_out);
  const auto warp = fit_projective(points, nullptr);
  if (!warp) return std::nullopt;
  Fitted fitted{*warp, {}, {}};
  if (!leave_out) return fitted;
  // Without a closed form, the others are fitted again, starting from the
  // whole set's answer; for a large set, from the derivatives at the answer.
  projective_leverage(points, points.size() > kExactRefits, fitted);
  // With 51 points or more, the predictions estimated from the derivatives stand; up to 50, the
  // loop below works out each one by a refit.
  if (points.size() > kExactRefits) return fitted;
  std::vector<Place_Control> others(points.begin(), points.end());
  for (std::size_t i = 0; i < points.size(); ++i) {
    std::optional<Place_Warp> without;
    if (points.size() - 1 >= Warp_Info(Warp_Kind::projective).least) {
      // The point is taken out and put back at the same index, so others equals points again at
      // the start of each round. With just four points, three remain and no refit is tried.
      others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
      without = fit_projective(others, &*warp);
      others.insert(others.begin() + static_cast<std::ptrdiff_t>(i), points[i]);
    }
    fitted.others_put.push_back(without ? std::optional(without->apply(points[i].plane))
                                        : std::nullopt);
  }
  return fitted;
}

// Two points that repeat a plane point or a pixel, if any: a control point
// written twice, or one place given two meanings.
std::optional<std::pair<std::size_t, std::size_t>> repeated(std::span<const Place_Control> points,
                                                            std::string& why) {
  for (const bool pixels : {false, true}) {
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto at = [&](std::size_t i) {
      const Plane_Point q = pixels ? points[i].pixel : points[i].plane;
      return std::pair(q.x, q.y);
    };
    std::sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
      // The index breaks ties, so equal points stand side by side in the order given: if points 1,
      // 4 and 6 coincide, the pair is 1 and 4. Places are searched before pixels, and only exact
      // equality counts.
      return std::pair(at(i), i) < std::pair(at(j), j);
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
      if (at(order[k]) == at(order[k - 1])) {
        why = pixels ? "they give the same pixel" : "they give the same place";
        return std::pair(order[k - 1], order[k]);
      }
    }
  }
  return std::nullopt;
}

// Whether the points' places stand on one line, relative to their spread.
bool on_one_line(std::span<const Place_Control> points) {
  std::vector<Plane_Point> planes;
  for (const Place_Control& c : points) planes.push_back(c.plane);
  const Place_Affine unit = normalising(planes);
  double sxx = 0, sxy = 0, syy = 0;
  for (const Plane_Point& p : planes) {
    const Plane_Point q = unit.apply(p);
    // These sums form the scatter matrix, whose determinant is the product of the spreads along
    // its two main directions and whose trace is their sum. At 1e-10 the set counts as a line once
    // it is about 100,000 times as long as it is wide.
    sxx += q.x * q.x, sxy += q.x * q.y, syy += q.y * q.y;
  }
  // The smaller spread against the larger: their product against the square of their sum.
  return !(sxx * syy - sxy * sxy > 1e-10 * (sxx + syy) * (sxx + syy));
}

}  // namespace

std::span<const Warp_Kind_Info> Warp_Kinds() {
  return kKinds;
}

const Warp_Kind_Info& Warp_Info(Warp_Kind kind) {
  // The result is dereferenced unchecked, so a kind added to Warp_Kind needs its row in kKinds.
  return *std::find_if(kKinds.begin(), kKinds.end(),
                       [kind](const Warp_Kind_Info& info) { return info.kind == kind; });
}

std::optional<Warp_Kind> Warp_Kind_Named(std::string_view name) {
  for (const Warp_Kind_Info& info : kKinds) {
    if (info.name == name) return info.kind;
  }
  return std::nullopt;
}

Warp_Kind Warp_Default_Kind(std::size_t points) {
  // Two points can fix only a similarity. Counts of 0 and 1 also get affine here, and Place_Fit
  // then refuses them for their number.
  return points == 2 ? Warp_Kind::similarity : Warp_Kind::affine;
}

std::optional<Place_Affine> Place_Affine::inverse() const {
  const double det = a * e - b * d;
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Place_Affine t{e / det, -b / det, 0, -d / det, a / det, 0};
  // The shift needs the inverted linear part, so it is filled in afterwards. For X = 2x + 10 with
  // e = 2 and no cross terms, a becomes 0.5 and c becomes -5, which takes 10 back to 0.
  t.c = -(t.a * c + t.b * f);
  t.f = -(t.d * c + t.e * f);
  return t;
}

Plane_Point Place_Warp::apply(Plane_Point p) const {
  const Plane_Point q = before.apply(p);
  Plane_Point out{0, 0};
  switch (kind) {
    case Warp_Kind::polynomial2: {
      const std::array<double, 6> t{1, q.x, q.y, q.x * q.x, q.x * q.y, q.y * q.y};
      for (std::size_t k = 0; k < t.size(); ++k) out.x += u[k] * t[k], out.y += v[k] * t[k];
      break;
    }
    case Warp_Kind::tps: {
      const std::size_t n = knots.size();
      // u and v hold the n weights first, then the constant, x and y terms, just as fit_tps solved
      // for them.
      out = {u[n] + u[n + 1] * q.x + u[n + 2] * q.y, v[n] + v[n + 1] * q.x + v[n + 2] * q.y};
      for (std::size_t k = 0; k < n; ++k) {
        const double w = kernel(q, knots[k]);
        out.x += u[k] * w, out.y += v[k] * w;
      }
      break;
    }
    default: {
      // Serves similarity, affine and projective alike; the last row 0, 0, 1 of the first two
      // makes w equal 1. Where a projective w is 0 the result is not finite, which Place_Geo tests
      // for.
      const double w = h[6] * q.x + h[7] * q.y + h[8];
      out = {(h[0] * q.x + h[1] * q.y + h[2]) / w, (h[3] * q.x + h[4] * q.y + h[5]) / w};
      break;
    }
  }
  return after.apply(out);
}

Place_Warp Place_Warp::of(const Place_Affine& affine) {
  Place_Warp warp;
  warp.h = matrix_of(affine);
  return warp;
}

std::optional<Place_Warp> Warp_Inverse(const Place_Warp& warp) {
  if (warp.kind == Warp_Kind::polynomial2 || warp.kind == Warp_Kind::tps) return std::nullopt;
  // The product runs right to left, before first and after last. It covers both frames, so back
  // needs none of its own and keeps the defaults.
  const Matrix3 m = times(matrix_of(warp.after), times(warp.h, matrix_of(warp.before)));
  // The adjugate over the determinant.
  const Matrix3 adj{
      m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
      m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
      m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]};
  const double det = m[0] * adj[0] + m[1] * adj[3] + m[2] * adj[6];
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  Place_Warp back;
  back.kind = warp.kind;
  // Dividing by the determinant does not alter a projective map, but it brings the last entry of
  // an affine inverse back to 1.
  for (std::size_t k = 0; k < 9; ++k) back.h[k] = adj[k] / det;
  return back;
}

std::array<double, 4> Warp_Jacobian(const Place_Warp& warp, Plane_Point p) {
  // A step of a hundred-thousandth of the points' spread, and never lost beside p's own size.
  const double step = std::max(1e-5 / std::max(std::abs(warp.before.a), 1e-300),
                               1e-7 * (std::abs(p.x) + std::abs(p.y) + 1));
  // Central differences, returned as dX/dx, dX/dy, dY/dx, dY/dy. For points spread over 1,000
  // metres the first step size is 0.01, but at (1000000, 6000000) the second gives about 0.7 and
  // wins.
  const Plane_Point x0 = warp.apply({p.x - step, p.y}), x1 = warp.apply({p.x + step, p.y});
  const Plane_Point y0 = warp.apply({p.x, p.y - step}), y1 = warp.apply({p.x, p.y + step});
  return {(x1.x - x0.x) / (2 * step), (y1.x - y0.x) / (2 * step), (x1.y - x0.y) / (2 * step),
          (y1.y - y0.y) / (2 * step)};
}

Place_Fit_Result Place_Fit(std::span<const Place_Control> points, Warp_Kind kind) {
  Place_Fit_Result result;
  const Warp_Kind_Info& info = Warp_Info(kind);
  const auto all = [&] {
    for (std::size_t i = 0; i < points.size(); ++i) result.faulty.push_back(i);
  };
  // The checks run from cheap to costly, and each refusal returns with why set. faulty names the
  // points to blame and stays empty when only their number is wrong.
  if (points.size() < info.least) {
    result.why = std::string(info.title) + " needs at least " + std::to_string(info.least) +
                 " control points, not " + std::to_string(points.size());
    return result;
  }
  if (kind == Warp_Kind::tps && points.size() > WARP_TPS_MOST) {
    result.why = "a thin-plate spline takes at most " + std::to_string(WARP_TPS_MOST) +
                 " control points: take a polynomial of order 2, or fewer points";
    return result;
  }
  if (const auto pair = repeated(points, result.why)) {
    result.faulty = {pair->first, pair->second};
    return result;
  }
  // A similarity is exempt: its two points always lie on a line, and they are enough for it.
  if (kind != Warp_Kind::similarity && on_one_line(points)) {
    result.why = "they stand on one line, which fixes no picture";
    all();
    return result;
  }
  auto forward = fit(points, kind, true);
  if (!forward) {
    result.why = "they do not fix " + std::string(info.title) + ": spread them over the picture";
    all();
    return result;
  }
  result.to_pixels = forward->warp;
  result.others_put = std::move(forward->others_put);
  result.leverage = std::move(forward->leverage);
  result.to_plane = Warp_Inverse(forward->warp);
  if (!result.to_plane) {
    // The way back of a bending warp is fitted as its own, like the way there.
    std::vector<Place_Control> back;
    for (const Place_Control& c : points) back.push_back({c.pixel, c.plane});
    // This fit only approximates the inverse between the control points, so going there and back
    // may not end exactly where it began. If it fails, to_plane stays empty while the way there
    // still stands.
    if (const auto fitted = fit(back, kind, false)) result.to_plane = fitted->warp;
  }
  double squares = 0;
  for (const Place_Control& point : points) {
    const Plane_Point at = result.to_pixels->apply(point.plane);
    result.residuals.push_back(std::hypot(at.x - point.pixel.x, at.y - point.pixel.y));
    squares += result.residuals.back() * result.residuals.back();
  }
  // The root mean square of the distances: residuals of 3 and 4 pixels give about 3.54.
  result.rms = std::sqrt(squares / static_cast<double>(points.size()));
  return result;
}

std::optional<double> Place_Leave_One_Out(const Place_Fit_Result& fit,
                                          std::span<const Place_Control> points, std::size_t i) {
  // After a refused fit others_put is empty, so each index ends here, as does a point the others
  // could not predict.
  if (i >= fit.others_put.size() || !fit.others_put[i]) return std::nullopt;
  return std::hypot(fit.others_put[i]->x - points[i].pixel.x,
                    fit.others_put[i]->y - points[i].pixel.y);
}

std::optional<double> Place_Leave_One_Out_Scaled(const Place_Fit_Result& fit,
                                                 std::span<const Place_Control> points,
                                                 std::size_t i) {
  const auto error = Place_Leave_One_Out(fit, points, i);
  if (!error || i >= fit.leverage.size()) return error;
  // Points at the edge have a high leverage and get large errors even when they are good; this
  // evens them out for comparison. An error of 8 pixels at leverage 0.75 counts as 4. Rounding can
  // lift a leverage just above 1, hence the floor at 0.
  return *error * std::sqrt(std::max(0.0, 1 - fit.leverage[i]));
}
