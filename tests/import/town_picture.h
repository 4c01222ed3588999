// town_picture.h - the picture of a town centre the import's tests place marks on.
#pragma once

#include <cmath>

#include "place/place.h"

// 1,000 x 800 pixels, 0.35 px a Web Mercator metre, turned a little, Y downward,
// its top-left corner at latitude 48.1450, longitude 11.5500.
inline const Place_Affine kTownPicture = [] {
  const double scale = 0.35, turn = 0.05;  // pixels a metre, radians
  const Plane_Point origin = Place_Mercator({48.1450, 11.5500});
  Place_Affine t{scale * std::cos(turn), scale * std::sin(turn),  0,
                 scale * std::sin(turn), -scale * std::cos(turn), 0};
  t.c = -(t.a * origin.x + t.b * origin.y);
  t.f = -(t.d * origin.x + t.e * origin.y);
  return t;
}();
