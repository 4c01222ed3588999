// qrlfs-import with marks given by latitude and longitude, end to end:
// placed through control points or a world file, against a transform the
// test knows, and what it says of the points it is given.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "place/place.h"
#include "support.h"
#include "town_picture.h"

namespace {

// The affine transform that the expected pixels are taken from. control_csv makes its control
// points with the same transform, so a fit through them should land back on it, and the tests
// compare the program's output with truth() instead of with stored numbers. The tests that use a
// world file work their pixels out from that file's six numbers.
const Place_Affine& kTruth = kTownPicture;

Plane_Point truth(Geo_Point at) {
  // Two steps: degrees to the Web Mercator plane, then the affine transform from that plane to
  // picture pixels. The transform is affine in Mercator metres and not in degrees, so applying it
  // to latitude and longitude directly would give wrong places.
  return kTruth.apply(Place_Mercator(at));
}

std::string number(double value, const char* format = "%.7f") {
  // snprintf cuts at 63 characters and ends the text with a null, so the array cannot overflow.
  // The default of seven decimals keeps a degree to about a centimetre, far finer than the one
  // pixel the tests allow.
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), format, value);
  return text.data();
}

// Four points near the corners and one in the middle. The count matters: five are enough for the
// affine and projective fits, but one short of the six that polynomial2 asks for, and a later test
// expects exactly that refusal, with "not 5" in its message.
const std::vector<Geo_Point> kControl{{48.1440, 11.5520},
                                      {48.1445, 11.5780},
                                      {48.1310, 11.5530},
                                      {48.1300, 11.5790},
                                      {48.1380, 11.5650}};

// Control points as a CSV X,Y,Lat,Lon, pixels as the truth puts them (one moved by offset).
std::string control_csv(const std::vector<Geo_Point>& points = kControl,
                        std::size_t moved = SIZE_MAX, double offset = 0) {
  // The header spells its columns in small letters and in full, where other control files in these
  // tests write X,Y,Lat,Lon.
  std::string csv = "x,y,latitude,longitude\n";
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Plane_Point p = truth(points[i]);
    // The offset goes on X alone, and Y stays true. Pixels are rounded to a hundredth, so a fit
    // through the points differs slightly from kTruth, which is one reason the comparisons allow a
    // tolerance.
    csv += number(p.x + (i == moved ? offset : 0), "%.2f") + "," + number(p.y, "%.2f") + "," +
           number(points[i].lat) + "," + number(points[i].lon) + "\n";
  }
  return csv;
}

// Three places inside the area kControl spans, so they are placed between control points and not
// beyond them. Tests refer to them by index, and the order here is the order in which the marks
// are expected in the output.
const std::vector<Geo_Point> kMarks{{48.1374, 11.5755}, {48.1351, 11.5699}, {48.1420, 11.5600}};

// The X and Y of each mark in a description.
std::vector<std::array<long, 2>> places(const std::string& description) {
  std::vector<std::array<long, 2>> out;
  // X must be followed directly by Y, each on a CR LF line, as the description writes them. The
  // match uses up the line end after Y, which is harmless because Name, Info and Tel stand before
  // the next X. The regex needs a variable of its own, as the iterator keeps a pointer to it.
  const std::regex pair("\r\nX=(-?[0-9]+)\r\nY=(-?[0-9]+)\r\n");
  for (auto it = std::sregex_iterator(description.begin(), description.end(), pair);
       it != std::sregex_iterator(); ++it) {
    out.push_back({std::stol((*it)[1]), std::stol((*it)[2])});
  }
  return out;
}

// Compares the description on standard output with the truth, mark by mark in order. An ASSERT in
// here leaves this function alone and the calling test goes on, so "what" is put into each message
// to tell which run failed.
void expect_placed(const Run_Result& r, const std::vector<Geo_Point>& marks, const char* what) {
  ASSERT_EQ(r.status, 0) << what << "\n" << r.err;
  const auto got = places(r.out);
  // The loop below indexes got by the marks' own count, so a short result has to stop here.
  ASSERT_EQ(got.size(), marks.size()) << what << "\n" << r.out;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    const Plane_Point want = truth(marks[i]);
    // The description holds whole pixels, so rounding alone can put a mark half a pixel from the
    // exact place. One pixel leaves room for that and for the small error of the fit.
    EXPECT_NEAR(static_cast<double>(got[i][0]), want.x, 1.0) << what << ", mark " << i;
    EXPECT_NEAR(static_cast<double>(got[i][1]), want.y, 1.0) << what << ", mark " << i;
  }
}

// The marks as a spreadsheet in a semicolon language saves them: Windows-1252, decimal commas.
std::string marks_csv_1252() {
  // The column Breite is a decoy filled with "x". The word means a width as often as a latitude
  // and is not in the table of field names, so the latitude has to come from Lat; if Breite were
  // read as one, the "x" would make the run fail.
  std::string csv = "Name;Breite;Lat;Lon;Tel;Info\r\n";
  // In Windows-1252 the byte FC is ü and 80 is the euro sign. Neither byte alone is valid UTF-8,
  // so these names come through only if --encoding is honoured.
  const char* names[] = {"Rathaus M\xFCnchen", "Viktualienmarkt", "Frauenkirche \x80"};
  for (std::size_t i = 0; i < kMarks.size(); ++i) {
    std::string lat = number(kMarks[i].lat), lon = number(kMarks[i].lon);
    // Each number holds one point, which becomes the decimal comma: 48.1374000 turns into
    // 48,1374000. The cells are separated by semicolons, so the comma does not split them.
    lat[lat.find('.')] = ',';
    lon[lon.find('.')] = ',';
    csv +=
        std::string(names[i]) + ";x;" + lat + ";" + lon + ";089 " + std::to_string(i) + ";Info\r\n";
  }
  return csv;
}

// Runs one table of marks through three placements: control points as CSV, a georeferencer's
// points file and a world file. The first two must agree with kTruth within a pixel, while the
// world file describes another picture and is checked against its own arithmetic.
TEST(Geo_Import, PlacesMarksThroughEachKindOfPlacement) {
  Temp_Dir dir;
  write_file(dir / "marks.csv", marks_csv_1252());
  write_file(dir / "control.csv", control_csv());
  // A georeferencer's file: map coordinates in Web Mercator metres, pixel Y negative, one left out.
  std::string points =
      "#CRS: PROJCRS[\"WGS 84 / Pseudo-Mercator\",ID[\"EPSG\",3857]]\n"
      "mapX,mapY,pixelX,pixelY,enable,dX,dY,residual\n";
  for (const Geo_Point g : kControl) {
    // Here the map side is written in Mercator metres and not in degrees, as the CRS line of the
    // file says, so the same five places reach the fit by another path than in control.csv.
    const Plane_Point m = Place_Mercator(g), p = truth(g);
    // Pixel Y is negated because this format counts it upwards from the top edge, so positions in
    // the picture are negative. The 1 after it is the enable column.
    points += number(m.x, "%.4f") + "," + number(m.y, "%.4f") + "," + number(p.x, "%.3f") + "," +
              number(-p.y, "%.3f") + ",1,0,0,0\n";
  }
  // This row has enable 0. Its map position (1, 2) lies thousands of kilometres from the town, so
  // if it were taken into the fit the marks would miss their places by far more than a pixel.
  points += "1,2,3,-4,0,0,0,0\n";
  write_file(dir / "map.points", points);
  // A world file in degrees for a picture north up: 1e-5 degrees a pixel.
  write_file(dir / "plan.pgw", "0.00001\n0\n0\n-0.00001\n11.55\n48.145\n");
  const std::string bin = QRLFS_IMPORT_BIN, csv = (dir / "marks.csv").string();
  for (const auto& [what, option, file] :
       {std::tuple("control points as CSV", "--control", "control.csv"),
        std::tuple("a georeferencer's points", "--control", "map.points")}) {
    expect_placed(run({bin, "--encoding", "windows-1252", option, (dir / file).string(), csv}),
                  kMarks, what);
  }
  // The world file's numbers are degrees, and --world-crs EPSG:4326 is what says so. The picture
  // is tied to longitude and latitude directly here, with no Mercator step.
  const Run_Result world = run({bin, "--encoding", "windows-1252", "--world",
                                (dir / "plan.pgw").string(), "--world-crs", "EPSG:4326", csv});
  ASSERT_EQ(world.status, 0) << world.err;
  const auto got = places(world.out);
  ASSERT_EQ(got.size(), kMarks.size());
  for (std::size_t i = 0; i < kMarks.size(); ++i) {
    // The world file gives 0.00001 degrees a pixel from 11.55, 48.145, so the result can be
    // compared exactly. Mark 0 has X = (11.5755 - 11.55) / 0.00001 = 2550 and Y = (48.145 -
    // 48.1374) / 0.00001 = 760. Y is measured downwards, so the latitude is subtracted from that
    // of the top.
    EXPECT_EQ(got[i][0], std::lround((kMarks[i].lon - 11.55) / 0.00001));
    EXPECT_EQ(got[i][1], std::lround((48.145 - kMarks[i].lat) / 0.00001));
  }
  // The byte FC of the input has become the two bytes C3 BC, so the description is UTF-8 whatever
  // encoding the marks came in.
  EXPECT_NE(world.out.find("Name=Rathaus M\xC3\xBCnchen\r\n"), std::string::npos);
}

// Several files of any kinds into one map: the marks in the order given, a
// pixel source beside the placed ones, each message at its own file and
// line, the map's name from the first file that has one, and an error in
// any file writing nothing.
TEST(Geo_Import, SeveralFilesOfAnyKindsIntoOneMap) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  // One place for each of the three geographic files. The fourth file holds pixels and stands
  // third on the command line, so its mark must come out at index 2, between b and c.
  const Geo_Point a = kMarks[0], b = kMarks[1], c = kMarks[2];
  write_file(dir / "walk.gpx",
             "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\">\n<metadata><name>Walk</name>"
             "</metadata>\n<wpt lat=\"" +
                 number(a.lat) + "\" lon=\"" + number(a.lon) +
                 "\"><name>Rathaus</name><desc>d</desc></wpt>\n</gpx>\n");
  write_file(dir / "places.kml",
             "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><name>Places</name>\n"
             "<Placemark><name>Markt</name><description>m</description>\n"
             "<Point><coordinates>" +
                 number(b.lon) + "," + number(b.lat) +
                 "</coordinates></Point></Placemark>\n</Document></kml>\n");
  write_file(dir / "pixels.csv", "X,Y,Name,Tel,Info\n5,6,Pier,1,p\n");
  write_file(dir / "more.csv",
             "Lat,Lon,Name,Tel,Info\n" + number(c.lat) + "," + number(c.lon) + ",Kirche,2,\n");
  const std::string control = (dir / "control.csv").string();
  const auto file = [&dir](const char* name) { return (dir / name).string(); };
  // The order of the files here is the order expected of the marks, and it also decides which map
  // name is taken: walk.gpx comes before places.kml, so Walk wins over Places.
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--control", control, file("walk.gpx"),
                            file("places.kml"), file("pixels.csv"), file("more.csv")});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto got = places(r.out);
  ASSERT_EQ(got.size(), 4U) << r.out;
  // Index 2 is left out because that mark came from pixels.csv and was not placed through the
  // control points.
  for (const auto& [i, at] : {std::pair<std::size_t, Geo_Point>{0, a}, {1, b}, {3, c}}) {
    EXPECT_NEAR(static_cast<double>(got[i][0]), truth(at).x, 1.0) << i;
    EXPECT_NEAR(static_cast<double>(got[i][1]), truth(at).y, 1.0) << i;
  }
  // X and Y given as pixels pass through unchanged even though --control is set for the other
  // files.
  EXPECT_EQ(got[2], (std::array<long, 2>{5, 6}));
  for (const char* name : {"Rathaus", "Markt", "Pier", "Kirche"}) {
    EXPECT_NE(r.out.find(std::string("Name=") + name + "\r\n"), std::string::npos) << name;
  }
  EXPECT_NE(r.out.find("MAP_NAME=Walk\r\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("walk.gpx: note: MAP_NAME is the file's own name for the map, \"Walk\""),
            std::string::npos)
      << r.err;
  // The marks without a text, once a file, their lines with --verbose.
  EXPECT_NE(r.err.find("walk.gpx: note: 1 waypoint has no telephone (Tel): written as one blank, "
                       "as the device needs a text there\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("places.kml: note: 1 placemark has no telephone (Tel)"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("more.csv: note: 1 row has no information text (Info)"), std::string::npos)
      << r.err;
  // With several inputs the closing count stands under the program's name, where a single input
  // has it under its own path. The number is exact, so a note added to or taken from any of these
  // files changes it.
  EXPECT_NE(r.err.find("\nqrlfs-import: 10 notes\n"), std::string::npos) << r.err;

  // An error in the third file is its own, at its line, and nothing is written.
  write_file(dir / "pixels.csv", "X,Y,Name,Tel,Info\n5,6,Pier,1,p\n7,x,Quay,1,q\n");
  // This name must not exist before the run, since the check below takes a file there as proof
  // that something was written.
  const std::string out = file("out.ini");
  const Run_Result bad = run({QRLFS_IMPORT_BIN, "--control", control, "-o", out, file("walk.gpx"),
                              file("places.kml"), file("pixels.csv")});
  // Status 1 stands for a fault in the input files. The two good files before the bad one do not
  // soften it, and the output file is not even begun.
  EXPECT_EQ(bad.status, 1) << bad.err;
  EXPECT_NE(bad.err.find("pixels.csv:3: error: Y is \"x\""), std::string::npos) << bad.err;
  EXPECT_FALSE(std::filesystem::exists(out));
  // A file of marks named as the output is refused, whichever it is.
  const Run_Result over =
      run({QRLFS_IMPORT_BIN, "-o", file("more.csv"), file("pixels.csv"), file("more.csv")});
  // Status 2 stands for a command that cannot be carried out as given. more.csv holds degrees and
  // no --control is named, which alone would end in status 1, so the 2 shows that the clash of
  // names is what stopped the run.
  EXPECT_EQ(over.status, 2);
  EXPECT_NE(over.err.find("is the file of marks itself"), std::string::npos) << over.err;
}

// The names files in the field give a mark's texts, in English and German,
// from a web map's KML, OpenStreetMap's GeoJSON and spreadsheets.
TEST(Geo_Import, FieldsAsFilesInTheFieldNameThem) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  const Geo_Point a = kMarks[0];
  const std::string lat = number(a.lat), lon = number(a.lon);
  // Each row writes the same mark in the words of another kind of file, so one expected text
  // serves them all. Two rows share the name p.csv, which works because each file is written just
  // before its own run.
  const struct {
    const char* what;
    const char* file;
    std::string text;
  } cases[] = {
      {"a KML's ExtendedData in German", "p.kml",
       "<kml><Document><Placemark><name>Rathaus</name><ExtendedData>"
       "<Data name=\"Telefon\"><value>+49 89 1</value></Data>"
       "<Data name=\"Beschreibung\"><value>Am Marienplatz</value></Data></ExtendedData>"
       "<Point><coordinates>" +
           lon + "," + lat + "</coordinates></Point></Placemark></Document></kml>\n"},
      {"an OpenStreetMap GeoJSON", "p.geojson",
       "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":"
       "{\"contact:phone\":\"+49 89 1\",\"name\":\"Rathaus\",\"description\":\"Am "
       "Marienplatz\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" +
           lon + "," + lat + "]}}]}\n"},
      {"a spreadsheet with Phone and Description", "p.csv",
       "Lat,Lon,Title,Phone,Description\n" + lat + "," + lon +
           ",Rathaus,+49 89 1,Am Marienplatz\n"},
      {"a German spreadsheet", "p.csv",
       "Breitengrad;L\xC3\xA4ngengrad;Name;Telefon;Beschreibung\n" + lat + ";" + lon +
           ";Rathaus;+49 89 1;Am Marienplatz\n"},
  };
  for (const auto& c : cases) {
    write_file(dir / c.file, c.text);
    const Run_Result r = run(
        {QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(), (dir / c.file).string()});
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
    // One search over three neighbouring lines checks the texts and their order together: Name,
    // then Info, then Tel. A text that landed in the wrong field would fail here.
    EXPECT_NE(r.out.find("Name=Rathaus\r\nInfo=Am Marienplatz\r\nTel=+49 89 1\r\n"),
              std::string::npos)
        << c.what << "\n"
        << r.out;
    // Notes are allowed, but no warning: names such as Telefon, contact:phone or Breitengrad count
    // as ordinary headings and not as guesses.
    EXPECT_EQ(r.err.find("warning"), std::string::npos) << c.what << "\n" << r.err;
  }
}

// The fields an author chooses, in every kind of file: one field, or a template of several.
TEST(Geo_Import, TheAuthorChoosesTheFields) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  const Geo_Point a = kMarks[0];
  const std::string lat = number(a.lat), lon = number(a.lon);
  // The KML and GPX rows also hold a description that says "no". It would normally fill Info, so
  // finding it in the output would mean that the template given with --info had not replaced the
  // usual choice.
  const struct {
    const char* what;
    const char* file;
    std::string text;
    const char* tel = "contact:mobile";  // an XML element is named without its prefix
  } cases[] = {
      {"GeoJSON properties", "p.geojson",
       "{\"type\":\"Feature\",\"properties\":{\"name\":\"Rathaus\",\"opening_hours\":"
       "\"Mo-Fr 9-17\",\"website\":\"example.org\",\"contact:mobile\":\"0170 1\"},"
       "\"geometry\":{\"type\":\"Point\",\"coordinates\":[" +
           lon + "," + lat + "]}}\n"},
      {"KML ExtendedData", "p.kml",
       "<kml><Placemark><name>Rathaus</name><description>no</description><ExtendedData>"
       "<Data name=\"opening_hours\"><value>Mo-Fr 9-17</value></Data>"
       "<Data name=\"website\"><value>example.org</value></Data>"
       "<Data name=\"contact:mobile\"><value>0170 1</value></Data></ExtendedData>"
       "<Point><coordinates>" +
           lon + "," + lat + "</coordinates></Point></Placemark></kml>\n"},
      {"a GPX waypoint's elements", "p.gpx",
       "<gpx><wpt lat=\"" + lat + "\" lon=\"" + lon +
           "\"><name>Rathaus</name><desc>no</desc>"
           "<extensions><opening_hours>Mo-Fr 9-17</opening_hours><website>example.org</website>"
           "<contact:mobile xmlns:contact=\"urn:x\">0170 1</contact:mobile></extensions></wpt>"
           "</gpx>\n",
       "mobile"},
      {"CSV columns", "p.csv",
       "Lat;Lon;Titel;opening_hours;Website;contact:mobile\n" + lat + ";" + lon +
           ";Rathaus;Mo-Fr 9-17;example.org;0170 1\n"},
  };
  for (const auto& c : cases) {
    write_file(dir / c.file, c.text);
    // The template joins two fields with a middle dot, the bytes C2 B7. The CSV row heads its
    // column Website while the template asks for {website}, so a chosen name has to match without
    // regard to capitals.
    const Run_Result r =
        run({QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(), "--info",
             "{opening_hours} \xC2\xB7 {website}", "--tel", c.tel, (dir / c.file).string()});
    ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
    EXPECT_NE(r.out.find("Name=Rathaus\r\nInfo=Mo-Fr 9-17 \xC2\xB7 example.org\r\nTel=0170 1\r\n"),
              std::string::npos)
        << c.what << "\n"
        << r.out;
  }
  // A chosen column the header lacks is said, and what cannot be read is a usage error.
  const Run_Result lacking = run({QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(),
                                  "--info", "{hours}", (dir / "p.csv").string()});
  // p.csv is still the file of the last row above. It has no telephone column under a name the
  // program knows, and this run does not choose one with --tel, so Tel is missing as well as the
  // field hours, and both are told in one message.
  EXPECT_EQ(lacking.status, 1);
  EXPECT_NE(lacking.err.find("p.csv:1: error: missing the columns Tel, \"hours\" (chosen with "
                             "--name, --tel or --info)"),
            std::string::npos)
      << lacking.err;
  // The brace is opened and not closed, so the template itself cannot be understood. That is a
  // fault of the command, hence status 2, where a well-formed name that the file lacks gives 1.
  const Run_Result unreadable = run({QRLFS_IMPORT_BIN, "--name", "{a", (dir / "p.csv").string()});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_NE(unreadable.err.find("qrlfs-import: error: --name '{a' opens a field with '{' and "
                                "never closes it with '}'"),
            std::string::npos)
      << unreadable.err;
}

// Routes and shapes: a GPX route's points and a KML line's vertices as
// marks with --routes, a line's or a shape's centre with --centres.
TEST(Geo_Import, RoutesAndShapesWhenAsked) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  const Geo_Point a = kMarks[0], b = kMarks[1], c = kMarks[2];
  // KML writes a position as longitude, latitude, the reverse of the order in Geo_Point.
  const auto tuple = [](Geo_Point g) { return number(g.lon) + "," + number(g.lat); };
  write_file(dir / "walk.gpx",
             "<gpx><wpt lat=\"" + number(a.lat) + "\" lon=\"" + number(a.lon) +
                 "\"><name>Start</name></wpt><rte><name>Walk</name><rtept lat=\"" + number(b.lat) +
                 "\" lon=\"" + number(b.lon) + "\"><name>Turn</name></rtept><rtept lat=\"" +
                 number(c.lat) + "\" lon=\"" + number(c.lon) + "\"/></rte></gpx>\n");
  // A triangle whose centroid is the mean of its corners, and a line of two vertices.
  write_file(dir / "shapes.kml",
             "<kml><Document><Placemark><name>Park</name><Polygon><outerBoundaryIs><LinearRing>"
             "<coordinates>" +
                 tuple(a) + " " + tuple(b) + " " + tuple(c) + " " + tuple(a) +
                 "</coordinates></LinearRing></outerBoundaryIs><innerBoundaryIs><LinearRing>"
                 "<coordinates>0,0 1,1 0,1 0,0</coordinates></LinearRing></innerBoundaryIs>"
                 "</Polygon></Placemark>\n<Placemark><name>Weg</name><LineString><coordinates>\n" +
                 tuple(a) + "\n" + tuple(b) +
                 "\n</coordinates></LineString></Placemark>"
                 "</Document></kml>\n");
  const std::string control = (dir / "control.csv").string();
  // Puts the program and the control points in front of the options and the file after them. The
  // options are taken by value because the list is changed here, so the calls do not affect one
  // another.
  const auto import = [&](std::vector<std::string> options, const char* file) {
    options.insert(options.begin(), {QRLFS_IMPORT_BIN, "--control", control});
    options.push_back((dir / file).string());
    return run(options);
  };
  // Without an option the GPX file gives its one waypoint, and the two route points are counted in
  // a note instead of vanishing silently.
  const Run_Result waypoints = import({}, "walk.gpx");
  ASSERT_EQ(waypoints.status, 0) << waypoints.err;
  EXPECT_EQ(places(waypoints.out).size(), 1U);
  EXPECT_NE(waypoints.err.find("2 route or track points left out"), std::string::npos);
  const Run_Result route = import({"--routes"}, "walk.gpx");
  ASSERT_EQ(route.status, 0) << route.err;
  // One waypoint and two route points. The second route point has no name of its own and still
  // becomes a mark.
  EXPECT_EQ(places(route.out).size(), 3U);
  EXPECT_NE(route.out.find("Name=Turn\r\n"), std::string::npos) << route.out;

  const Run_Result none = import({}, "shapes.kml");
  EXPECT_EQ(none.status, 1) << none.err;  // no Point at all
  // The line's two vertices take its name with a number from 1, Weg 1 and Weg 2. --routes does not
  // touch the polygon, which is the one placemark reported as skipped.
  const Run_Result vertices = import({"--routes"}, "shapes.kml");
  ASSERT_EQ(vertices.status, 0) << vertices.err;
  EXPECT_NE(vertices.out.find("Name=Weg 1\r\n"), std::string::npos) << vertices.out;
  EXPECT_NE(vertices.out.find("Name=Weg 2\r\n"), std::string::npos) << vertices.out;
  EXPECT_NE(vertices.err.find("1 placemark without a Point skipped"), std::string::npos)
      << vertices.err;
  // With --centres each shape gives one mark, so the polygon and the line make two, in the order
  // of the file.
  const Run_Result centres = import({"--centres"}, "shapes.kml");
  ASSERT_EQ(centres.status, 0) << centres.err;
  const auto got = places(centres.out);
  ASSERT_EQ(got.size(), 2U) << centres.out;
  // The centroid of a triangle is the mean of its three corners. The ring repeats corner a to
  // close itself, and a plain mean over its four points would lean towards a. The hole near 0,0
  // lies far away, so if it had any weight the result would miss by much more than the tolerance.
  const Geo_Point park{(a.lat + b.lat + c.lat) / 3, (a.lon + b.lon + c.lon) / 3};
  const Geo_Point weg{(a.lat + b.lat) / 2, (a.lon + b.lon) / 2};
  // Two pixels are allowed here and not one. The expected centres are averaged in degrees, and the
  // mean of latitudes is not exactly the mean of their Mercator heights.
  for (const auto& [i, want] : {std::pair<std::size_t, Geo_Point>{0, park}, {1, weg}}) {
    EXPECT_NEAR(static_cast<double>(got[i][0]), truth(want).x, 2.0) << i;
    EXPECT_NEAR(static_cast<double>(got[i][1]), truth(want).y, 2.0) << i;
  }

  // The same in GeoJSON, the coordinates before the type as a writer may put them.
  const auto position = [](Geo_Point g) {
    // The third number is a height. GeoJSON allows it, and it must not disturb the reading of the
    // first two.
    return "[" + number(g.lon) + "," + number(g.lat) + ",520]";
  };
  // In both geometries the coordinates come before the type, so a reader going from front to back
  // does not yet know whether it holds a line or a polygon with rings. The second ring is again a
  // hole near 0,0.
  write_file(dir / "shapes.geojson",
             "{\"type\":\"FeatureCollection\",\"features\":[\n"
             "{\"type\":\"Feature\",\"properties\":{\"name\":\"Park\"},\"geometry\":{"
             "\"coordinates\":[[" +
                 position(a) + "," + position(b) + "," + position(c) + "," + position(a) +
                 "],[[0,0],[1,1],[0,1],[0,0]]],\"type\":\"Polygon\"}},\n"
                 "{\"type\":\"Feature\",\"properties\":{\"name\":\"Weg\"},\"geometry\":{"
                 "\"type\":\"LineString\",\"coordinates\":[" +
                 position(a) + "," + position(b) + "]}}]}\n");
  const Run_Result json_vertices = import({"--routes"}, "shapes.geojson");
  ASSERT_EQ(json_vertices.status, 0) << json_vertices.err;
  EXPECT_NE(json_vertices.out.find("Name=Weg 2\r\n"), std::string::npos) << json_vertices.out;
  EXPECT_EQ(places(json_vertices.out).size(), 2U);
  const Run_Result json_centres = import({"--centres"}, "shapes.geojson");
  ASSERT_EQ(json_centres.status, 0) << json_centres.err;
  // Exact equality with the KML result, not nearness: the same shapes must give the same whole
  // pixels whichever format they came in.
  EXPECT_EQ(places(json_centres.out), got);
}

// OpenStreetMap's unnamed nodes (a bench, a toilet) left out when asked, and counted.
TEST(Geo_Import, UnnamedFeaturesLeftOutWhenAsked) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  std::string features;
  for (std::size_t i = 0; i < kMarks.size(); ++i) {
    const std::string name = i == 1 ? "Markt" : "";
    features += std::string(i ? "," : "") + "\n{\"type\":\"Feature\",\"properties\":{" +
                (name.empty() ? "\"amenity\":\"bench\"" : "\"name\":\"" + name + "\"") +
                "},\"geometry\":{\"type\":\"Point\",\"coordinates\":[" + number(kMarks[i].lon) +
                "," + number(kMarks[i].lat) + "]}}";
  }
  write_file(dir / "osm.geojson",
             "{\"type\":\"FeatureCollection\",\"features\":[" + features + "\n]}\n");
  const std::vector<std::string> command{QRLFS_IMPORT_BIN, "--control",
                                         (dir / "control.csv").string(),
                                         (dir / "osm.geojson").string()};
  // Unnamed features are kept by default, all three of them, and a note counts the two without a
  // name.
  const Run_Result all = run(command);
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(places(all.out).size(), 3U);
  EXPECT_NE(all.err.find("osm.geojson: note: 2 features have no name (Name)"), std::string::npos)
      << all.err;
  std::vector<std::string> skipping = command;
  // The option goes in behind the program's path, which has to stay the first element.
  skipping.insert(skipping.begin() + 1, "--skip-unnamed");
  const Run_Result named = run(skipping);
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(places(named.out).size(), 1U);
  EXPECT_NE(named.out.find("Name=Markt\r\n"), std::string::npos);
  EXPECT_NE(named.err.find("osm.geojson:2: note: 2 features without a name left out "
                           "(--skip-unnamed), the first here\n"),
            std::string::npos)
      << named.err;
  // A feature that was left out must not also be counted as a mark without a name, or the messages
  // would tell of marks the description does not hold.
  EXPECT_EQ(named.err.find("have no name"), std::string::npos) << named.err;
}

TEST(Geo_Import, ResidualsAndTheOnePointOff) {
  Temp_Dir dir;
  write_file(dir / "marks.csv", "Lat,Lon,Name,Tel,Info\n48.1374,11.5755,Hall,1,i\n");
  // Nine points over the picture, as an author picks them; the fourth 40 pixels off.
  std::vector<Geo_Point> grid;
  for (const double lat : {48.131, 48.137, 48.144}) {
    for (const double lon : {11.553, 11.565, 11.578}) grid.push_back({lat, lon});
  }
  write_file(dir / "control.csv", control_csv(grid, 3, 40));
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(),
                            (dir / "marks.csv").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The note still speaks of 9 points: the one that is off is reported but not dropped from the
  // fit. It also does not fail the run, whose status stays 0.
  EXPECT_TRUE(std::regex_search(r.err, std::regex("control\\.csv: note: an affine transform fitted "
                                                  "to 9 control points: root mean square of the "
                                                  "residuals [0-9.]+ px\n")))
      << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("control\\.csv:5: warning: the other points put it at X=[0-9]+, Y=[0-9]+, "
                        "[0-9.]+ px away: check its pixel\n")))
      << r.err;
  const std::regex warning(": warning: ");
  // A point 40 pixels off pulls the fit towards itself and so gives its neighbours residuals too.
  // Counting the warnings makes sure that the one culprit is named and the good points are not.
  EXPECT_EQ(std::distance(std::sregex_iterator(r.err.begin(), r.err.end(), warning),
                          std::sregex_iterator()),
            1)
      << "one warning only:\n"
      << r.err;
}

TEST(Geo_Import, SaysWhatKeepsMarksFromTheirPlace) {
  // One input that cannot be placed, the options to run it with and the message expected. The
  // control text is written once for each option, so it stands for a world file when the option is
  // --world.
  struct Case {
    const char* what;
    std::string marks, control;
    std::vector<std::string> options;
    std::string err;  // a regular expression the messages must hold
    int status;
  };
  // A mark with nothing wrong in it, for the rows in which the fault lies in the placement and not
  // in the marks.
  const std::string one = "Lat,Lon,Name,Tel,Info\n48.1374,11.5755,Hall,1,i\n";
  // The messages are regular expressions, so points, brackets and question marks in them are
  // escaped. A part such as 4+… stands for a long number that the message shortens, so that 400
  // digits are not printed in full. Status 1 is a fault in a file, and 2, in the last row, a fault
  // in the command.
  const Case cases[] = {
      {"no placement",
       one,
       "",
       {},
       "m\\.csv: error: the marks are given by latitude and longitude: "
       "name the map picture's control points with --control",
       1},
      {"a longitude beyond 180 degrees",
       "Lat,Lon,Name,Tel,Info\n11.5,188.1,Hall,1,i\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: Lon is \"188\\.1\", beyond ±180°\n",
       1},
      {"a latitude beyond the square world",
       "Lat,Lon,Name,Tel,Info\n88.1,11.57,Hall,1,i\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: Lat is \"88\\.1\", beyond the ±85\\.0511° a map picture can show; are "
       "latitude and longitude swapped\\?\n",
       1},
      {"a waypoint's latitude beyond the square world (a GPX file; named by its content)",
       "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
       "<wpt lat=\"91\" lon=\"11.5\"><name>Hall</name></wpt></gpx>\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: the waypoint's lat is \"91\", beyond the ±85\\.0511°",
       1},
      // Numbers no double holds, in each format, in the import's own words.
      {"a 400-digit latitude (a GPX file)",
       "<gpx>\n<wpt lat=\"" + std::string(400, '4') +
           "\" lon=\"11.5\"><name>H</name></wpt></gpx>\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: the waypoint's lat is \"4+…\", beyond the ±85\\.0511°",
       1},
      {"a latitude nearer 0 than a number holds (a CSV file)",
       "Lat,Lon,Name,Tel,Info\n0." + std::string(400, '0') + "1,11.57,Hall,1,i\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: Lat is \"0\\.0+…\", too near 0 for a number to hold: write 0\n",
       1},
      {"a GeoJSON coordinate beyond a double",
       "{\"type\":\"Feature\",\"properties\":{},\n\"geometry\":{\"type\":\"Point\","
       "\"coordinates\":[1e400,48.1]}}",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: a number is larger than any number can hold, and no place on Earth\\b",
       1},
      {"a GeoJSON coordinate nearer 0 than a double holds",
       "{\"type\":\"Feature\",\"properties\":{},\n\"geometry\":{\"type\":\"Point\","
       "\"coordinates\":[1e-400,48.1]}}",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: the number \"1e-400\" is too small for a number to hold",
       1},
      {"a Point's longitude that is no number (a KML file)",
       "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Placemark><name>Hall</name>"
       "<Point><coordinates>east,48.1</coordinates></Point></Placemark></kml>\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: the Point's longitude is \"east\", not a number of degrees",
       1},
      {"a Point with one number for its place (GeoJSON)",
       "{\"type\": \"FeatureCollection\", \"features\": [\n"
       "{\"type\": \"Feature\", \"geometry\": {\"type\": \"Point\", \"coordinates\": [11.57]},"
       " \"properties\": {\"name\": \"Hall\"}}]}\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: the Point's coordinates are no \\[longitude, latitude\\]",
       1},
      {"a Point whose longitude is a string (GeoJSON)",
       "{\"type\": \"Feature\", \"properties\": {},\n"
       "\"geometry\": {\"type\": \"Point\", \"coordinates\": [\"11.57\", 48.13, 520]}}\n",
       control_csv(),
       {"--control"},
       "m\\.csv:1: error: the Point's coordinates are no \\[longitude, latitude\\]",
       1},
      {"a waypoint's latitude with a decimal comma (GPX numbers take a point)",
       "<gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
       "<wpt lat=\"48,5\" lon=\"11.5\"><name>Hall</name></wpt></gpx>\n",
       control_csv(),
       {"--control"},
       "m\\.csv:2: error: the waypoint's lat is \"48,5\", not a number as GPX and KML write "
       "them: a decimal point, never a comma\n",
       1},
      {"a world file of CR LF lines with a word in it: at its line, and the count at the end",
       one,
       "0.5\r\n0\r\nzero\r\n-0.5\r\n1288000\r\n6130000\r\n",
       {"--world"},
       "c\\.csv:3: error: \"zero\" is not a number\n.*m\\.csv: 1 error\n",
       1},
      {"collinear control points",
       one,
       "X,Y,Lat,Lon\n0,0,48.10,11.50\n10,10,48.10,11.51\n20,20,48.10,11.52\n",
       {"--control"},
       "c\\.csv:2: error: the control points at lines 2, 3 and 4: they stand on one line",
       1},
      {"a control point twice",
       one,
       "X,Y,Lat,Lon\n0,0,48.10,11.50\n10,10,48.11,11.51\n0,0,48.10,11.50\n",
       {"--control"},
       "c\\.csv:2: error: the control points at lines 2 and 4: they give the same place",
       1},
      {"control and world",
       one,
       "X,Y,Lat,Lon\n",
       {"--control", "--world"},
       "--control and --world both place the marks",
       2},
  };
  for (const Case& c : cases) {
    Temp_Dir dir;
    // The marks go into m.csv whatever their format, so the GPX, KML and GeoJSON rows also show
    // that a file is recognised by its content and not by its ending.
    write_file(dir / "m.csv", c.marks);
    std::vector<std::string> argv{QRLFS_IMPORT_BIN};
    // Each option is followed by c.csv. A row without options writes no such file, and the row
    // with two options gives both the same one, where the clash of the options is what counts and
    // not what the file holds.
    for (const std::string& option : c.options) {
      argv.push_back(option);
      write_file(dir / "c.csv", c.control);
      argv.push_back((dir / "c.csv").string());
    }
    argv.push_back((dir / "m.csv").string());
    const Run_Result r = run(argv);
    EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.err))) << c.what << "\n" << r.err;
    // Nothing may reach standard output when the run fails, or a description cut short could be
    // taken for a whole one.
    EXPECT_EQ(r.out, "") << c.what;
  }
}

TEST(Geo_Import, TheTransformAskedForAndTheWorldFileBesideThePicture) {
  Temp_Dir dir;
  write_file(dir / "m.csv", "Lat,Lon,Name,Tel,Info\n48.1374,11.5755,Hall,1,i\n");
  write_file(dir / "c.csv", control_csv());
  // The length of 29 has to be given because the header holds null bytes, and without it the
  // string would end at the first of them. It counts 8 bytes of signature, 4 of length, 4 of IHDR,
  // 8 of width and height and 5 more fields. Width 03E8 is 1000 and height 0320 is 800.
  const std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x03\xE8\0\0\x03\x20\x08\x02\0\0\0",
                        29);
  write_file(dir / "plan.png", png);
  const std::string c = (dir / "c.csv").string(), m = (dir / "m.csv").string();
  struct Case {
    std::vector<std::string> options;
    std::string err;  // a regular expression the messages hold
    int status;
  };
  // An unknown transform, a limit below 0 and --transform without --control are faults of the
  // command and give status 2. polynomial2 is a proper choice that fails on the data, five points
  // where it needs six, and gives status 1.
  for (const Case& k : std::vector<Case>{
           {{"--control", c, "--transform", "projective"},
            "c\\.csv: note: a projective transform fitted to 5 control points",
            0},
           {{"--control", c, "--transform", "tps"}, "c\\.csv: note: a thin-plate spline fitted", 0},
           {{"--control", c, "--transform", "bent"},
            "qrlfs-import: error: --transform takes similarity, affine, projective, polynomial2 or "
            "tps, not 'bent'\n",
            2},
           {{"--control", c, "--transform", "polynomial2"},
            "c\\.csv: error: a polynomial of order 2 needs at least 6 control points, not 5\n",
            1},
           {{"--control", c, "--max-rms", "-1"},
            "qrlfs-import: error: --max-rms takes a number of pixels above 0, not '-1'\n",
            2},
           {{"--transform", "affine"}, "qrlfs-import: error: --transform is for --control\n", 2},
       }) {
    std::vector<std::string> argv{QRLFS_IMPORT_BIN};
    argv.insert(argv.end(), k.options.begin(), k.options.end());
    argv.push_back(m);
    const Run_Result r = run(argv);
    EXPECT_EQ(r.status, k.status) << k.options[2] << "\n" << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(k.err))) << k.options[2] << "\n" << r.err;
  }
  // A world file beside the picture places the marks, named in a note; --world-crs applies to it.
  write_file(dir / "plan.pgw", "0.00001\r\n0\r\n0\r\n-0.00001\r\n11.57\r\n48.14\r\n");
  // No --world is given: plan.pgw is found because it shares its name with the picture plan.png.
  // The coordinate system still has to be named, as the six numbers do not say what they are
  // measured in.
  const Run_Result r = run(
      {QRLFS_IMPORT_BIN, "--picture", (dir / "plan.png").string(), "--world-crs", "EPSG:4326", m});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("plan\\.pgw: note: the world file beside the picture places the marks "
                        "\\(EPSG:4326\\)\n")))
      << r.err;
  // X = (11.5755 - 11.57) / 0.00001 = 550 and Y = (48.14 - 48.1374) / 0.00001 = 260.
  EXPECT_NE(r.out.find("X=550\r\nY=260\r\n"), std::string::npos) << r.out;
}

TEST(Geo_Import, MarksOutsideThePictureAndNamesCutAlike) {
  Temp_Dir dir;
  // Forty letters, with a or b added as the 41st. A name is cut to 31 bytes, so the only
  // difference between the two names is lost and both read the same.
  const std::string name(40, 'N');
  write_file(dir / "m.csv", "Lat,Lon,Name,Tel,Info\n48.1374,11.5755," + name + "a,1,i\n" +
                                "11.5755,48.1374,Swapped,1,i\n48.1374,11.5755," + name + "b,1,i\n");
  write_file(dir / "c.csv", control_csv());
  // A PNG's header is all that is read of the picture: 1,000 x 800 pixels.
  std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x03\xE8\0\0\x03\x20\x08\x02\0\0\0", 29);
  write_file(dir / "plan.png", png);
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--control", (dir / "c.csv").string(), "--picture",
                            (dir / "plan.png").string(), (dir / "m.csv").string()});
  // A mark outside the picture and two names that read alike are told but do not stop the import.
  ASSERT_EQ(r.status, 0) << r.err;
  const Plane_Point hall = truth({48.1374, 11.5755});
  EXPECT_TRUE(std::regex_search(
      r.err, std::regex("m\\.csv:3: warning: the mark lands at X=[0-9]+, Y=[0-9]+, outside the "
                        "picture \\(1000 x 800 pixels\\); with latitude and longitude swapped it "
                        "lands inside, at X=" +
                        std::to_string(std::lround(hall.x)) +
                        ", Y=" + std::to_string(std::lround(hall.y)) + "\n")))
      << r.err;
  EXPECT_TRUE(std::regex_search(r.err, std::regex("m\\.csv:2: note: cut to fit its field, the name "
                                                  "reads \"N{31}\", as the name of the mark at "
                                                  "line 4 does")))
      << r.err;
}

}  // namespace

namespace {

// The place is kept in degrees and turned into pixels through truth() when it is compared, so the
// table of expected marks does not depend on the picture.
struct Expected_Mark {
  std::string name, tel, info;
  Geo_Point at;
};

// The marks of a description, texts and places, as the test compares them.
struct Read_Mark {
  std::string name, tel, info;
  long x, y;
};
std::vector<Read_Mark> read_marks(const std::string& description) {
  std::vector<Read_Mark> out;
  // The five lines must follow one another in this order. A text may be empty and runs up to the
  // next carriage return, so a mark whose text held a line break would not match, and the count of
  // marks would come out short.
  const std::regex mark(
      "\r\nX=(-?[0-9]+)\r\nY=(-?[0-9]+)\r\nName=([^\r]*)\r\nInfo=([^\r]*)\r\nTel=([^\r]*)\r\n");
  for (auto it = std::sregex_iterator(description.begin(), description.end(), mark);
       it != std::sregex_iterator(); ++it) {
    // The groups are taken as 3, 5, 4 because the description writes Info before Tel, while the
    // struct has tel before info.
    out.push_back({(*it)[3], (*it)[5], (*it)[4], std::stol((*it)[1]), std::stol((*it)[2])});
  }
  return out;
}

// A waypoint's texts at the edges of their fields: a name that just fits
// stands whole, one byte more is cut with a warning, a tab stays, and a
// line break is one blank with a warning.
TEST(Geo_Import, TextsAtTheEdgesOfTheirFields) {
  Temp_Dir dir;
  const auto waypoint = [](const std::string& name) {
    return "<wpt lat=\"48.1374\" lon=\"11.5755\"><name>" + name + "</name><desc>d</desc></wpt>\n";
  };
  write_file(dir / "w.gpx", "<gpx>\n" + waypoint(std::string(31, 'N')) +
                                waypoint(std::string(32, 'M')) + waypoint("a\tb") +
                                waypoint("a\nb") + "</gpx>\n");
  write_file(dir / "c.csv", control_csv());
  const Run_Result r = run({QRLFS_IMPORT_BIN, "--control", (dir / "c.csv").string(), "-o",
                            (dir / "m.ini").string(), (dir / "w.gpx").string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("w.gpx:3: warning: Name is 32 bytes, cut to the 31 that fit its field\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("w.gpx:5: warning: Name holds a line break"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("w.gpx:2:"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("w.gpx:4:"), std::string::npos) << r.err;
  const std::vector<Read_Mark> marks = read_marks(read_file(dir / "m.ini"));
  ASSERT_EQ(marks.size(), 4U);
  EXPECT_EQ(marks[0].name, std::string(31, 'N'));
  EXPECT_EQ(marks[1].name, std::string(31, 'M'));
  EXPECT_EQ(marks[2].name, "a\tb");
  // The line break inside the name has become one blank, since in the description a text has to
  // stay on its line.
  EXPECT_EQ(marks[3].name, "a b");
}

// The source's own name for the map becomes MAP_NAME, as one line MAP_NAME
// holds, with a note; --map-name wins, and a file without one gives none.
TEST(Geo_Import, TakesTheFilesOwnNameForTheMap) {
  const std::string wpt = "<wpt lat=\"48.14\" lon=\"11.57\"><name>A</name><desc>d</desc></wpt>";
  // Longer than the 255 bytes MAP_NAME holds, and made of one-byte letters, so the expected text
  // is simply the first 255 of them.
  const std::string long_name(300, 'n');
  struct Case {
    const char* why;
    std::string file;
    std::vector<std::string> options;
    std::string map_name;  // "" for none
    std::string note;      // what the note quotes, "" for no note
  };
  // A name counts as the map's when it belongs to the document as a whole: right under gpx, or in
  // its metadata. Names of a route or a folder belong to a part of it and must leave MAP_NAME
  // empty. The first row also shows that a blank at the end is dropped.
  const Case cases[] = {
      {"GPX 1.0: the name right under gpx, its tab a blank",
       "<gpx version=\"1.0\"><name>Tour\tNord </name><rte><name>R</name></rte>" + wpt + "</gpx>",
       {},
       "Tour Nord",
       "\"Tour Nord\";"},
      {"a route's name is no map's name",
       "<gpx><rte><name>R</name></rte>" + wpt + "</gpx>",
       {},
       "",
       ""},
      {"a name longer than MAP_NAME holds is cut",
       "<gpx><metadata><name>" + long_name + "</name></metadata>" + wpt + "</gpx>",
       {},
       long_name.substr(0, 255),
       "(cut to the 255 bytes MAP_NAME holds)"},
      {"--map-name wins, without a note",
       "<gpx><metadata><name>Own</name></metadata>" + wpt + "</gpx>",
       {"--map-name", "Given"},
       "Given",
       ""},
      {"KML: a Folder's name is no map's name",
       "<kml><Document><Folder><name>F</name><Placemark><name>A</name><Point><coordinates>11.57,"
       "48.14</coordinates></Point></Placemark></Folder></Document></kml>",
       {},
       "",
       ""},
  };
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  for (const Case& c : cases) {
    write_file(dir / "in.xml", c.file);
    std::vector<std::string> args{QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back((dir / "in.xml").string());
    const Run_Result r = run(args);
    ASSERT_EQ(r.status, 0) << c.why << "\n" << r.err;
    // MAP_NAME is written even when there is no name, as an empty value, so this search holds for
    // the rows that expect none.
    EXPECT_NE(r.out.find("\r\nMAP_NAME=" + c.map_name + "\r\n"), std::string::npos)
        << c.why << "\n"
        << r.out.substr(0, 400);
    const std::size_t note = r.err.find("MAP_NAME is the file's own name");
    // Having a note and expecting one must agree in both directions, so a note that appears where
    // the row says "" fails too.
    EXPECT_EQ(note != std::string::npos, !c.note.empty()) << c.why << "\n" << r.err;
    if (!c.note.empty()) {
      // The search starts at the note itself, so the same words in an earlier message do not
      // count.
      EXPECT_NE(r.err.find(c.note, note), std::string::npos) << c.why << "\n" << r.err;
    }
  }
}

// UTF-8 text as UTF-16 or UTF-32 in the byte order given, with its byte-order mark.
std::string encoded(std::string_view utf8, int width, bool big) {
  std::vector<char32_t> chars;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    // The first byte tells the length of the sequence: below 80 one byte, below E0 two, below F0
    // three, otherwise four. The input has to be valid UTF-8, as nothing here checks the bytes
    // that follow or the end of the text.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The shift leaves just the payload bits of the first byte: 1F for two bytes, 0F for three, 07
    // for four. For ü, C3 BC, this gives C3 & 1F = 3, and the loop below then makes (3 << 6) | 3C
    // = FC.
    char32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (utf8[at + k] & 0x3F);
    chars.push_back(c);
    at += length;
  }
  std::string out;
  // Writes one unit of width bytes. With big the highest byte goes first, otherwise the lowest:
  // for width 2, FEFF becomes FE FF or FF FE, which is how a reader tells the two orders apart.
  const auto unit = [&](std::uint32_t u) {
    for (int k = 0; k < width; ++k) {
      const int shift = 8 * (big ? width - 1 - k : k);
      out += static_cast<char>((u >> shift) & 0xFF);
    }
  };
  // The byte-order mark goes through the same function as the text, so it has the width and the
  // order of what follows it.
  unit(0xFEFF);
  for (const char32_t c : chars) {
    // A UTF-16 unit holds 16 bits, so a character above FFFF is split into two surrogates. For
    // 1F600 the rest after taking off 10000 is F600: its upper part 3D gives D83D and its lower
    // ten bits 200 give DE00. UTF-32 needs no such split.
    if (width == 2 && c > 0xFFFF) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  return out;
}

// A file saved as UTF-16 or UTF-32 (as Windows programs offer "Unicode")
// gives the description its UTF-8 twin gives, whatever its declaration says.
TEST(Geo_Import, ReadsUtf16AndUtf32ByTheirByteOrderMark) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  for (const char* file : {"altstadt.geojson", "museen.gpx", "stadtplan.kml"}) {
    const std::string utf8 = read_file(std::string(FIXTURES_DIR) + "/geo/" + file);
    // The UTF-8 twin and the encoded files take turns under one name, so the file's name cannot
    // cause a difference between the outputs.
    const std::string name = (dir / file).string();
    write_file(name, utf8);
    const Run_Result want =
        run({QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(), name});
    ASSERT_EQ(want.status, 0) << file;
    for (const auto& [width, big] : {std::pair{2, false}, {2, true}, {4, false}, {4, true}}) {
      write_file(name, encoded(utf8, width, big));
      const Run_Result r =
          run({QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(), name});
      EXPECT_EQ(r.status, 0) << file << " UTF-" << 8 * width << (big ? "BE" : "LE") << "\n"
                             << r.err;
      // The output is compared byte for byte with that of the UTF-8 twin. The messages on standard
      // error are left out of the comparison.
      EXPECT_EQ(r.out, want.out) << file << " UTF-" << 8 * width << (big ? "BE" : "LE");
    }
  }
}

TEST(Geo_Import, FilesAsGpsUnitsAndWebMapsWriteThem) {
  struct Case {
    const char* file;
    std::vector<Expected_Mark> marks;
    std::string note;      // what it says of what it left out
    std::string map_name;  // the file's own, which becomes MAP_NAME
  };
  // A text the file does not give is expected as one blank, not as empty, because the description
  // is written that way for the device. The notes are regular expressions, and the line in them is
  // that of the first feature left out.
  const Case cases[] = {
      {"altstadt.geojson",
       {{"Rathaus", "+49 89 233-00", "Neues Rathaus, Glockenspiel um 11 Uhr", {48.1374, 11.5755}},
        {"Viktualienmarkt", "8923339000", "Markt seit 1807", {48.1351, 11.5763}}},
       "altstadt\\.geojson:11: note: 3 features without a Point skipped \\(1 LineString, 1 "
       "Polygon, 1 no geometry\\): only points become marks",
       "Altstadt"},
      {"museen.gpx",
       {{"\xC3\x84gyptisches Museum",
         "+49 89 28927630",
         "Kunst und Kultur des alten \xC3\x84gypten",
         {48.1405, 11.5705}},
        {"Caf\xC3\xA9 Luitpold", " ", "Kaffeehaus seit 1888", {48.1398, 11.5665}}},
       "museen\\.gpx: note: 2 route or track points left out: only waypoints \\(wpt\\) become "
       "marks",
       "Museumsrundgang"},
      {"stadtplan.kml",
       {{"Frauenkirche",
         "089 2900820",
         "Dom zu Unserer Lieben Frau T\xC3\xBCrme 99 m & offen",
         {48.1386, 11.5736}},
        {"Hofgarten", " ", "Park & Biergarten", {48.1430, 11.5790}},
        // A Point given two places: the first, as a viewer shows it.
        {"Marienplatz", " ", " ", {48.1374, 11.5755}}},
       "stadtplan\\.kml:14: note: 1 placemark without a Point skipped",
       "Stadtplan"},
  };
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  for (const Case& c : cases) {
    const Run_Result r = run({QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(),
                              std::string(FIXTURES_DIR) + "/geo/" + c.file});
    ASSERT_EQ(r.status, 0) << c.file << "\n" << r.err;
    EXPECT_TRUE(std::regex_search(r.err, std::regex(c.note))) << c.file << "\n" << r.err;
    EXPECT_NE(r.out.find("\r\nMAP_NAME=" + c.map_name + "\r\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("note: MAP_NAME is the file's own name for the map, \"" + c.map_name +
                         "\"; --map-name gives another"),
              std::string::npos)
        << r.err;
    const auto got = read_marks(r.out);
    // The count proves that what the note calls skipped did not become a mark, and it guards the
    // indexing in the loop below.
    ASSERT_EQ(got.size(), c.marks.size()) << c.file << "\n" << r.out;
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Expected_Mark& want = c.marks[i];
      EXPECT_EQ(got[i].name, want.name) << c.file;
      EXPECT_EQ(got[i].tel, want.tel) << c.file;
      EXPECT_EQ(got[i].info, want.info) << c.file;
      const Plane_Point p = truth(want.at);
      EXPECT_NEAR(static_cast<double>(got[i].x), p.x, 1.0) << c.file << " " << want.name;
      EXPECT_NEAR(static_cast<double>(got[i].y), p.y, 1.0) << c.file << " " << want.name;
    }
  }
}

}  // namespace

namespace {

// What hostile files are made of, and the error each must give at its line.
struct Hostile {
  const char* what;
  const char* file;
  std::function<std::string()> make;  // made when written, so that the test holds none of it
  std::string err;                    // a regular expression the messages must hold
};

std::string laughs() {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ENTITY a \"lol\">\n";
  for (char c = 'b'; c <= 'j'; ++c) {
    std::string ten;  // ten of the entity before it: a billion "lol" in the end
    for (int i = 0; i < 10; ++i) ten += std::string("&") + static_cast<char>(c - 1) + ";";
    text += std::string("<!ENTITY ") + c + " \"" + ten + "\">\n";
  }
  return text + "]>\n<gpx><wpt lat=\"48\" lon=\"11\"><name>&j;</name></wpt></gpx>\n";
}

// Sixty megabytes of points: more than a map holds, and more than little memory.
std::string many_points() {
  std::string text = "{\"type\":\"FeatureCollection\",\"features\":[\n";
  const std::string feature =
      "{\"type\":\"Feature\",\"properties\":{\"name\":\"P\",\"info\":\"" + std::string(7000, 'i') +
      "\"},\"geometry\":{\"type\":\"Point\",\"coordinates\":[11.57,48.13]}},\n";
  while (text.size() < (std::size_t{60} << 20)) text += feature;
  // Every feature ends with a comma, so an empty object closes the list and the JSON stays well
  // formed. The refusal is then about the number of points and not about the syntax.
  return text + "{}]}\n";
}

std::string long_text() {
  std::string text = "<kml><Placemark><name>n</name><description>";
  // The whole size lies in a single text of one mark. This file is accepted: Info is cut with a
  // warning, and the run must do so within the memory bound.
  text.append(std::size_t{60} << 20, 'd');
  return text +
         "</description><Point><coordinates>11.5,48.1</coordinates></Point></Placemark></kml>";
}

// Waypoints after a document type that gives each of them default attributes.
std::string attribute_defaults() {
  std::string text = "<?xml version=\"1.0\"?>\n<!DOCTYPE gpx [\n<!ATTLIST wpt";
  for (int i = 0; i < 50; ++i) text += " a" + std::to_string(i) + " CDATA \"v\"";
  text += ">\n]>\n<gpx>\n";
  for (int i = 0; i < 80000; ++i) text += "<wpt lat=\"48.1\" lon=\"11.5\"/>\n";
  return text + "</gpx>\n";
}

// One element with n attributes.
std::string attributes(std::size_t n) {
  // The element carries lat and lon besides the n numbered attributes. With n = 300 it passes the
  // limit of 256 attributes, while with four million the tag is longer than 1 MiB and that limit
  // answers first.
  std::string text = "<gpx>\n<wpt lat=\"48.1\" lon=\"11.5\"";
  for (std::size_t i = 0; i < n; ++i) text += " a" + std::to_string(i) + "=\"v\"";
  return text + "><name>A</name></wpt></gpx>\n";
}

std::vector<Hostile> hostile_files() {
  return {
      {"entity expansion", "laughs.gpx", laughs,
       "laughs\\.gpx:2: error: the file's <!DOCTYPE \\.\\.\\.> declares rules of its own"},
      {"JSON nested without end", "deep.geojson",
       [] { return "{\"type\":\"FeatureCollection\",\"features\":" + std::string(100000, '['); },
       "deep\\.geojson:1: error: nested deeper than 64 levels"},
      {"XML nested without end", "deep.gpx",
       [] {
         std::string text = "<gpx>\n";
         for (int i = 0; i < 100; ++i) text += "<a>";
         return text;
       },
       "deep\\.gpx:2: error: elements nested deeper"},
      {"invalid UTF-8 in JSON", "bad.geojson",
       [] {
         // The byte E9 is é in Latin-1. In UTF-8 it opens a sequence of three bytes, and the quote
         // that follows cannot continue it.
         return std::string(
             "{\"type\":\"Feature\",\n\"properties\":{\"name\":\"Caf\xE9\"},\"geometry\":null}");
       },
       "bad\\.geojson:2: error: not valid JSON: .*UTF-8"},
      {"invalid UTF-8 in XML", "bad.kml",
       [] { return std::string("<kml>\n<Placemark><name>Caf\xE9</name></Placemark></kml>"); },
       "bad\\.kml:2: error: not well-formed XML"},
      {"a cut JSON document", "cut.geojson",
       [] {
         return std::string(
             "{\"type\":\"FeatureCollection\",\"features\":[\n{\"type\":\"Feature\",\"geometry\":{"
             "\"ty");
       },
       "cut\\.geojson:2: error: not valid JSON"},
      {"a cut GPX document", "cut.gpx",
       [] { return std::string("<gpx>\n<wpt lat=\"48.1\" lon=\"11.5\"><name>A</na"); },
       "cut\\.gpx:2: error: not well-formed XML"},
      // Large ones last: a child's peak memory is the largest of all so far.
      {"attribute defaults for every element", "defaults.gpx", attribute_defaults,
       "defaults\\.gpx:2: error: the file's <!DOCTYPE \\.\\.\\.> declares rules of its own"},
      {"many attributes on one element", "attributes.gpx", [] { return attributes(300); },
       "attributes\\.gpx:2: error: an element with more than 256 attributes"},
      {"millions of attributes on one element", "tag.gpx", [] { return attributes(4000000); },
       "tag\\.gpx:2: error: a tag or a comment runs on for more than 1 MiB"},
      {"a comment of megabytes", "comment.kml",
       [] { return "<kml>\n<!--" + std::string(3 << 20, 'x') + "-->\n</kml>\n"; },
       "comment\\.kml:2: error: a tag or a comment runs on for more than 1 MiB"},
      {"millions of property keys on one feature", "keys.geojson",
       [] {
         // Four million keys that no field asks for. The file is valid and is accepted with an
         // ordinary note, so the keys have to be passed over without memory growing beyond the
         // bound.
         std::string text = "{\"type\":\"Feature\",\"properties\":{\"name\":\"A\"";
         for (int i = 0; i < 4000000; ++i) text += ",\"k" + std::to_string(i) + "\":1";
         return text + "},\n\"geometry\":{\"type\":\"Point\",\"coordinates\":[11.57,48.13]}}";
       },
       "keys\\.geojson: note: 1 feature has no telephone \\(Tel\\)"},
      {"sixty megabytes of points", "many.geojson", many_points,
       "many\\.geojson:8162: error: more than 8160 points"},
      {"sixty megabytes in one text", "long.kml", long_text, "long\\.kml:1: warning: Info is"},
  };
}

// A file that is no JSON is told so at its line in the import's own words,
// never the parser's, with the bytes before the fault.
TEST(Geo_Import, JsonFaultsInTheImportsOwnWords) {
  const std::pair<std::string, std::string> cases[] = {
      {"{\"type\":\"Feature\",\n\"a\":tru}",
       "g.geojson:2: error: not valid JSON: a word that is no JSON value (true, false, null, a "
       "number or a quoted text) (after \"\\\"a\\\":tru}\")\n"},
      {"{\"type\":\"Feature\",",
       "g.geojson:1: error: not valid JSON: the file ends inside the "
       "document: is it cut short? (after \"{\\\"type\\\":\\\"Feature\\\",\")\n"},
      {"[1,2,]",
       "g.geojson:1: error: not valid JSON: something stands where JSON has no place for it "
       "(a comma, a colon, a bracket) (after \"[1,2,]\")\n"},
      {"{\"a\":\"x\\u12zz\"}",
       "g.geojson:1: error: not valid JSON: a \\u escape is no character: it takes four "
       "hexadecimal digits (after \"{\\\"a\\\":\\\"x\\\\u12z\")\n"},
  };
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  for (const auto& [text, err] : cases) {
    write_file(dir / "g.geojson", text);
    const Run_Result r =
        run({QRLFS_IMPORT_BIN, "--control", "control.csv", "g.geojson"}, {.cwd = dir.path()});
    EXPECT_EQ(r.status, 1) << text;
    const std::size_t at = r.err.find("g.geojson:");
    ASSERT_NE(at, std::string::npos) << r.err;
    // Cuts out one line, from the file's name up to and including its line break, and compares all
    // of it. The name stands without a directory because the program runs inside the temporary
    // one.
    EXPECT_EQ(r.err.substr(at, r.err.find('\n', at) + 1 - at), err) << text;
  }
}

TEST(Geo_Import, HostileFilesAreRefusedAtTheirLineInBoundedMemory) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  for (const Hostile& h : hostile_files()) {
    [[maybe_unused]] std::size_t size = 0;  // for the memory bound, unmeasured under sanitizers
    {
      // The block ends the life of the text before the program is started, as it can be tens of
      // megabytes. Its size is all that is needed later.
      const std::string bytes = h.make();
      size = bytes.size();
      write_file(dir / h.file, bytes);
    }
    const Run_Result r = run(
        {QRLFS_IMPORT_BIN, "--control", (dir / "control.csv").string(), (dir / h.file).string()});
    // Whether a file should be accepted is read from the expected message: a row whose pattern
    // contains "warning" or "note" expects status 0, any other status 1. A new row has to word its
    // pattern accordingly.
    const bool accepted =
        h.err.find("warning") != std::string::npos || h.err.find("note") != std::string::npos;
    EXPECT_EQ(r.status, accepted ? 0 : 1) << h.what << "\n" << r.err.substr(0, 2000);
    if (!accepted) {
      EXPECT_EQ(r.out, "") << h.what;
    }
    EXPECT_TRUE(std::regex_search(r.err, std::regex(h.err))) << h.what << "\n"
                                                             << r.err.substr(0, 2000);
#ifndef QRLFS_SANITIZED
    // Three times the size of the file and 8 MiB more, in kilobytes. A file of 60 MiB may use 3 *
    // 61440 + 8192 = 192512 kB, while for a file of a few hundred bytes the 8192 kB are
    // practically the whole allowance.
    const long limit_kb = static_cast<long>(3 * size / 1024) + 8192;
    EXPECT_LE(r.max_rss_kb, limit_kb) << h.what;
#endif
    // The large files are removed one by one, so they do not pile up in the temporary directory.
    std::filesystem::remove(dir / h.file);
  }
}

}  // namespace

namespace {

// The points of a GeoJSON or GPX file qrlfs-dump wrote, in order.
std::vector<Geo_Point> exported_points(const std::string& text, std::string_view format) {
  std::vector<Geo_Point> out;
  const bool gpx = format == "gpx";
  // GPX gives the latitude first, KML and GeoJSON the longitude. The patterns follow the exact
  // spelling of the exported files, such as the blank after "coordinates": in GeoJSON, so a change
  // of layout there shows up as a wrong count of points.
  const std::regex point(gpx               ? "<wpt lat=\"(-?[0-9.]+)\" lon=\"(-?[0-9.]+)\">"
                         : format == "kml" ? "<coordinates>(-?[0-9.]+),(-?[0-9.]+)</coordinates>"
                                           : "\"coordinates\": \\[(-?[0-9.]+), (-?[0-9.]+)\\]");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), point);
       it != std::sregex_iterator(); ++it) {
    const double a = std::stod((*it)[1]), b = std::stod((*it)[2]);
    // Brings both orders into the one of Geo_Point, latitude before longitude.
    out.push_back(gpx ? Geo_Point{a, b} : Geo_Point{b, a});
  }
  return out;
}

// Follows each fixture round the whole circle: import to a description, conversion to the device's
// file, export through the same control points, and import again. Each step reads what the one
// before it wrote, so the early ones are asserted.
TEST(Geo_Import, TheWayBackReturnsEachPointWithinAPixel) {
  Temp_Dir dir;
  write_file(dir / "control.csv", control_csv());
  const std::string control = (dir / "control.csv").string();
  for (const char* fixture : {"altstadt.geojson", "museen.gpx", "stadtplan.kml"}) {
    const std::string source = std::string(FIXTURES_DIR) + "/geo/" + fixture;
    const std::string ini = (dir / "m.ini").string(), qrl = (dir / "m.qrl").string();
    ASSERT_EQ(run({QRLFS_IMPORT_BIN, "--control", control, "-o", ini, source}).status, 0);
    ASSERT_EQ(run({QRLFS_BIN, "-q", ini, "-o", qrl}).status, 0) << fixture;
    // The marks of the first import are the measure for all that follows, not the fixture, since
    // their pixels are already rounded and their texts already fitted to the fields.
    const auto first = read_marks(read_file(ini));
    for (const char* format : {"geojson", "gpx", "kml"}) {
      const std::string out = (dir / (std::string("back.") + format)).string();
      const Run_Result dumped =
          run({QRLFS_DUMP_BIN, "--format", format, "--control", control, "-o", out, qrl});
      ASSERT_EQ(dumped.status, 0) << fixture << " " << format << "\n" << dumped.err;
      const auto points = exported_points(read_file(out), format);
      ASSERT_EQ(points.size(), first.size()) << fixture << " " << format;
      for (std::size_t i = 0; i < points.size(); ++i) {
        // The exported degrees are turned back into pixels with the known transform, independent
        // of the program's own fit. This would show an error in the export that a second import
        // through the same fit would cancel out.
        const Plane_Point p = truth(points[i]);
        EXPECT_NEAR(p.x, static_cast<double>(first[i].x), 1.0) << fixture << " " << format;
        EXPECT_NEAR(p.y, static_cast<double>(first[i].y), 1.0) << fixture << " " << format;
      }
      // And what went out comes back in as the same marks.
      const Run_Result again = run({QRLFS_IMPORT_BIN, "--control", control, out});
      ASSERT_EQ(again.status, 0) << fixture << " " << format << "\n" << again.err;
      const auto second = read_marks(again.out);
      ASSERT_EQ(second.size(), first.size());
      for (std::size_t i = 0; i < second.size(); ++i) {
        // Texts must come back exactly, including a blank that stands for a missing one. The
        // places below may differ by one pixel, as they are rounded to whole pixels again.
        EXPECT_EQ(second[i].name, first[i].name) << fixture << " " << format;
        EXPECT_EQ(second[i].tel, first[i].tel) << fixture << " " << format;
        EXPECT_EQ(second[i].info, first[i].info) << fixture << " " << format;
        EXPECT_LE(std::abs(second[i].x - first[i].x), 1) << fixture << " " << format;
        EXPECT_LE(std::abs(second[i].y - first[i].y), 1) << fixture << " " << format;
      }
    }
  }
}

}  // namespace

namespace {

// An OpenStreetMap export as an overpass query saves it: contact:* tags and
// plain ones, unnamed benches and toilets, a church drawn as a shape.
TEST(Geo_Import, ReadsAnOpenStreetMapExportAsItIs) {
  Temp_Dir dir;
  const std::string osm = FIXTURES_DIR "/import/osm-altstadt.geojson";
  // The template puts a separator between two fields that not every feature has. In the result
  // below it appears only where both have a text: the café has hours alone and Frauenkirche a
  // description alone, and neither keeps a stray dot.
  const Run_Result r =
      run({QRLFS_IMPORT_BIN, "--control", EXAMPLES_DIR "/geo/control.csv", "--info",
           "{description} · {opening_hours}", "--skip-unnamed", "--centres", osm},
          {.cwd = dir.path()});
  ASSERT_EQ(r.status, 0) << r.err;
  // The whole description is compared, so a change in the order of the marks, in a blank or in the
  // line ends shows up here. MAP_NAME is empty, and Frauenkirche has one blank for its missing
  // telephone.
  EXPECT_EQ(r.out,
            "[MapInfo]\r\nMAP_NAME=\r\nB=1\r\nGeoMark=1\r\n"
            "\r\n[GeoMark0]\r\nX=84\r\nY=183\r\nName=Caf\xC3\xA9 Luitpold\r\n"
            "Info=Mo-Sa 08:00-19:00; Su 09:00-18:00\r\nTel=+49 89 2428750\r\n"
            "\r\n[GeoMark1]\r\nX=306\r\nY=125\r\nName=\xC3\x84gyptisches Museum\r\n"
            "Info=Kunst und Kultur des alten \xC3\x84gypten \xC2\xB7 Tu-Su 10:00-18:00\r\n"
            "Tel=+49 89 28927630\r\n"
            "\r\n[GeoMark2]\r\nX=567\r\nY=401\r\nName=Marien-Apotheke\r\n"
            "Info=Mo-Fr 08:30-18:30; Sa 09:00-13:00\r\nTel=+49 89 2285920\r\n"
            "\r\n[GeoMark3]\r\nX=467\r\nY=284\r\nName=Frauenkirche\r\n"
            "Info=Dom, T\xC3\xBCrme 99 m\r\nTel= \r\n");
  // The two unnamed features are counted together, and the note points to the line of the first,
  // 35.
  EXPECT_NE(r.err.find(osm + ":35: note: 2 features without a name left out (--skip-unnamed), the "
                             "first here\n"),
            std::string::npos)
      << r.err;
}

}  // namespace
