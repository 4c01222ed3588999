// make_map.h - realistic descriptions of any size for the benchmarks.
#pragma once

#include <string>

// A description of n complete marks, about 145 bytes a mark, CRLF line ends.
inline std::string make_map(int n) {
  std::string text = "[MapInfo]\r\nMAP_NAME=Benchmark Bay\r\nB=1\r\nGeoMark=1\r\n";
  for (int i = 0; i < n; ++i) {
    const std::string k = std::to_string(i);
    text += "\r\n[GeoMark" + k + "]\r\nX=" + std::to_string(i * 37 % 20000 - 10000) +
            "\r\nY=" + std::to_string(i * 91 % 20000 - 10000) + "\r\nName=Mark number " + k +
            "\r\nInfo=Quay " + k + ", open daily 09:00-17:00, ask at the harbour office.\r\n" +
            "Tel=+44 1632 96" + std::to_string(1000 + i % 9000) + "\r\n";
  }
  return text;
}
