// make_map.h - realistic descriptions of any size for the benchmarks, and
// the shapes that stress the lookups.
#pragma once

#include <string>

// One complete mark section, about 145 bytes, CRLF line ends.
inline std::string make_mark(int i, const std::string& header) {
  const std::string k = std::to_string(i);
  return "\r\n[" + header + "]\r\nX=" + std::to_string(i * 37 % 20000 - 10000) +
         "\r\nY=" + std::to_string(i * 91 % 20000 - 10000) + "\r\nName=Mark number " + k +
         "\r\nInfo=Quay " + k + ", open daily 09:00-17:00, ask at the harbour office.\r\n" +
         "Tel=+44 1632 96" + std::to_string(1000 + i % 9000) + "\r\n";
}

inline const std::string kMapHead = "[MapInfo]\r\nMAP_NAME=Benchmark Bay\r\nB=1\r\nGeoMark=1\r\n";

// A description of n complete marks.
inline std::string make_map(int n) {
  std::string text = kMapHead;
  for (int i = 0; i < n; ++i) text += make_mark(i, "GeoMark" + std::to_string(i));
  return text;
}

// n marks, each followed by a section whose name starts with the mark's own
// and runs on for 40 bytes: every question has many candidates to pass over.
inline std::string make_map_shared_prefixes(int n) {
  std::string text = kMapHead;
  for (int i = 0; i < n; ++i) {
    text += make_mark(i, "GeoMark" + std::to_string(i));
    text += "\r\n[GeoMark" + std::to_string(i) + std::string(40, 'x') + "]\r\nNote=annex\r\n";
  }
  return text;
}

// n marks, each header standing eight times: seven empty copies first.
inline std::string make_map_duplicate_headers(int n) {
  std::string text = kMapHead;
  for (int i = 0; i < n; ++i) {
    for (int copy = 0; copy < 7; ++copy) text += "\r\n[GeoMark" + std::to_string(i) + "]\r\n";
    text += make_mark(i, "GeoMark" + std::to_string(i));
  }
  return text;
}

// A normal head, then `line` over and over up to about `bytes`: the shapes
// that once took memory tens of times the file (headers, entries, '=').
inline std::string make_filler(const std::string& line, std::size_t bytes) {
  std::string text = make_map(1);
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return text;
}

// Next season's version of make_map(n): scattered edits as a map's life
// brings them (a mark moved every 97th, renamed every 89th, removed every
// 101st, one inserted before every 103rd), renumbered, at most n marks.
inline std::string make_map_next_season(int n) {
  std::string text = kMapHead;
  int index = 0;
  for (int i = 0; i < n && index < n; ++i) {
    if (i % 103 == 50) {
      text += "\r\n[GeoMark" + std::to_string(index++) + "]\r\nX=" + std::to_string(i) +
              "\r\nY=2\r\nName=New " + std::to_string(i) +
              "\r\nInfo=Opened this season\r\nTel=+44 1632 960000\r\n";
    }
    if (i % 101 == 30 || index >= n) continue;
    std::string mark = make_mark(i, "GeoMark" + std::to_string(index++));
    if (i % 97 == 10) mark.replace(mark.find("\r\nY="), 0, "5");  // X ten times and 5 more
    if (i % 89 == 20) mark.replace(mark.find("Name=") + 5, 4, "Berth");
    text += mark;
  }
  return text;
}
