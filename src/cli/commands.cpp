// The commands' options, exit statuses and manual texts.
#include <array>
#include <string>

#include "cli/options.h"
#include "export/export.h"
#include "io/encoding.h"

namespace {

// Every command's first two options.
constexpr Option kHelpOption{'h', "help", "", "print this help and exit", &Parsed_Options::help};
// Like --help, this flag ends the run by itself. Cli_Parse_Command_Line in common.cpp tests help
// first and version second, both ahead of its check for operands, so either works with no file
// given, and --help with --version prints the help. An error on the command line still wins over
// both.
constexpr Option kVersionOption{'V', "version", "", "print the version and exit",
                                &Parsed_Options::version};

// Each entry holds, in order, the short letter (0 for none), the long name, the word for its
// value, the help text, the member a flag sets and the member a value goes into. An entry fills
// just one of the two members: a flag has an empty value word and leaves the last member out, an
// option with a value passes nullptr for the flag. The other tables keep the same form. std::array
// counts the entries itself, so one can be added without changing a size, but a new option needs
// its member in Parsed_Options too.
constexpr std::array kQrlfsOptions{
    kHelpOption,
    kVersionOption,
    Option{'o', "output", "FILE", "write the mark file to FILE instead of <ini>.qrl", nullptr,
           &Parsed_Options::output},
    Option{0, "each", "",
           "convert every description given, one after the other, going on after a failure; a "
           "folder given stands for the .ini files in it, in name order",
           &Parsed_Options::each},
    Option{0, "output-dir", "DIR",
           "write each mark file into DIR, named as the description with .qrl added", nullptr,
           &Parsed_Options::output_dir},
    Option{0, "check", "",
           "read and report, write nothing; exit 0 when a mark file would be written",
           &Parsed_Options::check},
    Option{0, "strict", "", "fail on any warning: exit 1 and write no mark file",
           &Parsed_Options::strict},
    Option{'q', "quiet", "",
           "print nothing on standard output; messages still go to standard error",
           &Parsed_Options::quiet},
    Option{0, "recover", "",
           "take each operand for a directory (a card), and only finish the replacements that a "
           "pulled card or a killed run left there, and remove their hidden files; what any "
           "command that writes into a directory first does",
           &Parsed_Options::recover},
};

// Status 2 is kept for a command line that is wrong and 1 for a run that failed. The helpers in
// common.cpp use the same split: Cli_Usage_Error and a missing operand return 2, a std::exception
// that leaves the command's body gives 1. These entries are text, not the source of the numbers,
// so a new meaning for a status has to be made in the code that returns it as well. With --each
// one failure is enough: nine descriptions converted out of ten still give 1.
constexpr std::array kQrlfsExits{
    Exit_Status{0,
                "the mark file was written and its first mark read back (with --check: it would be "
                "written); with --each, every description's"},
    Exit_Status{1,
                "no mark file: the description cannot be read or lacks its B or GeoMark switch, "
                "the mark file cannot be written, --strict met a warning, or standard output "
                "could not be written; with --each, when this holds for any description"},
    Exit_Status{2,
                "the command line is wrong (no description, an unknown option, --output with "
                "several descriptions, an --output-dir that is no directory, or the output is the "
                "description itself)"},
};

// The formats as --format lists them, from the formats themselves.
const std::string kFormatHelp = [] {
  // Built at start-up, when this file's objects are initialized, so Export_Formats() has to work
  // that early. The colon at the end is more than punctuation: the loop below reads it as the sign
  // that no format has been added yet.
  std::string help = "the output format:";
  // The names follow in the order in which Export_Formats() gives them, so a format added there
  // appears in the help of --format with no change here.
  for (const Export_Format& format : Export_Formats()) {
    // The first name gets a blank before it and each later one a comma: with log and ini, and no
    // briefs, the text grows from "the output format:" to "the output format: log" and then to
    // "the output format: log, ini". This holds as long as no name ends in a colon itself. The
    // conversion to std::string gives the + a string to work on, as the separator alone is only a
    // character pointer.
    help += (help.ends_with(':') ? " " : ", ") + std::string(format.name);
    // A format without a brief gets no empty pair of parentheses. After a brief the text ends in a
    // closing parenthesis and not in a colon, whatever the brief says, so the next separator is a
    // comma.
    if (!format.brief.empty()) help += " (" + std::string(format.brief) + ")";
  }
  // With an empty list of formats, the bare "the output format:" would come back.
  return help;
}();

// How control points are fitted, the same for every command that takes --control.
constexpr Option kTransformOption{
    0,
    "transform",
    "KIND",
    "how --control points are fitted: similarity, affine, projective (a photo of a flat map "
    "taken at an angle; 4 points or more), polynomial2 (an old or hand-drawn map; 6 or more) or "
    "tps (a thin-plate spline through every point; 3 or more); by default two points a "
    "similarity and more an affine transform",
    nullptr,
    &Parsed_Options::transform};
// Stands in both kDumpOptions and kImportOptions, right after kTransformOption, so the two
// commands explain the fit in the same words. The default of 2 is only text here: the entry has no
// place for a default value, so the number used when the option is absent must be kept in step by
// hand. A root mean square lets one bad point weigh heavily: residuals of 1, 1, 1 and 4 pixels
// give the root of 19 / 4, about 2.18, which is above 2 although three of the points fit well.
constexpr Option kMaxRmsOption{
    0,
    "max-rms",
    "PX",
    "warn when the --control points' residuals have a root mean square above PX pixels "
    "(default 2)",
    nullptr,
    &Parsed_Options::max_rms};

// const and not constexpr, because the text of --format is kFormatHelp, a string built at run
// time. Objects in one file are initialized from top to bottom, so kFormatHelp must stay above
// this table. The members are shared with the other commands although their meaning is not: output
// names the listing or export here and the mark file for qrlfs, and strict stops at what the
// chosen format cannot hold. Options that belong to one format, such as --delimiter and --bom for
// csv, say so only in their help text, as an entry has no field for it.
const std::array kDumpOptions{
    kHelpOption,
    kVersionOption,
    Option{0, "format", "NAME", kFormatHelp, nullptr, &Parsed_Options::format},
    Option{0, "diff", "",
           "compare two files, OLD and NEW (each a mark file or a description): what marks were "
           "added, removed, moved or changed, and which were renumbered; --format text (the "
           "default), json or html",
           &Parsed_Options::diff},
    Option{'o', "output", "FILE",
           "write to FILE (- for standard output) instead of output.log for the listing, "
           "standard output for the other formats",
           nullptr, &Parsed_Options::output},
    Option{0, "map-name", "TEXT",
           "the MAP_NAME of the ini format and the title of the html page (a mark file holds no "
           "map name)",
           nullptr, &Parsed_Options::map_name},
    Option{0, "strict", "", "fail when the format cannot hold everything: exit 1, nothing written",
           &Parsed_Options::strict},
    Option{0, "background", "FILE",
           "with --format html: draw the map picture FILE (PNG or JPEG, at most 32 MiB) under the "
           "marks",
           nullptr, &Parsed_Options::background},
    Option{0, "background-at", "X,Y",
           "the map point of the picture's top-left corner (default 0,0)", nullptr,
           &Parsed_Options::background_at},
    Option{0, "background-scale", "S", "map units a picture pixel (default 1)", nullptr,
           &Parsed_Options::background_scale},
    Option{0, "delimiter", "D",
           "with --format csv: the delimiter, ',' (the default), ';' or 'tab', as a spreadsheet "
           "in the user's language expects",
           nullptr, &Parsed_Options::delimiter},
    Option{0, "bom", "",
           "with --format csv: a UTF-8 byte-order mark first, so that a spreadsheet reads the "
           "names right",
           &Parsed_Options::bom},
    Option{0, "control", "FILE",
           "with --format geojson, gpx or kml: the map picture's control points (as qrlfs-import "
           "takes them), which turn each mark's pixel back into latitude and longitude; with "
           "--format html: drawn over the picture, each with an arrow to where the fit puts it",
           nullptr, &Parsed_Options::control},
    kTransformOption,
    kMaxRmsOption,
    Option{0, "world", "FILE",
           "with --format geojson, gpx or kml: the map picture's world file, in place of "
           "--control",
           nullptr, &Parsed_Options::world},
    Option{0, "world-crs", "CRS",
           "the reference of the --world file: EPSG:3857 (the default) or EPSG:4326", nullptr,
           &Parsed_Options::world_crs},
};

// With --diff the statuses follow the custom of diff(1): 0 for the same marks, 1 for a difference,
// 2 for trouble. So one cause can have two values: a mark file that cannot be opened gives 1 for a
// plain listing but 2 for a comparison, where 1 already means that the marks differ. A script has
// to know which of the two it ran before it reads a 1. A file of 0 marks is a success, even though
// the "Read Size" line is printed only when there are marks.
constexpr std::array kDumpExits{
    Exit_Status{0,
                "the file was listed (a file of 0 marks included); with --diff, the two files hold "
                "the same marks"},
    Exit_Status{1,
                "the mark file or the map picture cannot be opened or is refused, the output "
                "cannot be written, or --strict met a warning; nothing is written; with --diff, "
                "the marks differ"},
    Exit_Status{2,
                "the command line is wrong (no mark file, an unknown option or format, or the "
                "output is the mark file itself); with --diff, also a file that cannot be read or "
                "is neither a mark file nor a description"},
};

// The character sets as --encoding lists them, from the table of them.
const std::string kEncodingHelp =
    "the CSV's character set when it is not UTF-8 and not the one found: " +
    Encoding_Names_Said("or") + "; a byte-order mark in the file wins over it";

// const for the same reason as kDumpOptions: the text of --encoding is kEncodingHelp, built at run
// time, which must stay above. Several options lean on another one (--near, --keep-duplicates and
// --review on --into, --transform and --max-rms on --control, --world-crs on --world), but an
// entry cannot state this, so the table alone refuses no combination. --name, --tel and --info
// fill members ending in _field, as their value is a field's name or a template and not the text
// of a mark. The case of a letter matters: -v lists more lines, -V prints the version.
const std::array kImportOptions{
    kHelpOption,
    kVersionOption,
    Option{'o', "output", "FILE", "write the description to FILE instead of standard output",
           nullptr, &Parsed_Options::output},
    Option{0, "map-name", "TEXT",
           "the map's MAP_NAME (when not given: the name a GPX, KML or GeoJSON file gives its "
           "map, with a note, else empty)",
           nullptr, &Parsed_Options::map_name},
    Option{0, "encoding", "NAME", kEncodingHelp, nullptr, &Parsed_Options::encoding},
    Option{0, "control", "FILE",
           "place marks given by latitude and longitude with the picture's control points in "
           "FILE: a CSV with the columns X, Y, Lat and Lon (pixels, Y downward, and degrees), or "
           "a georeferencer's .points file",
           nullptr, &Parsed_Options::control},
    kTransformOption,
    kMaxRmsOption,
    Option{0, "world", "FILE",
           "place marks given by latitude and longitude with the picture's world file FILE "
           "(.pgw, .jgw, .tfw, .wld)",
           nullptr, &Parsed_Options::world},
    Option{0, "world-crs", "CRS",
           "the reference of the --world file: EPSG:3857, Web Mercator metres (the default), or "
           "EPSG:4326, degrees",
           nullptr, &Parsed_Options::world_crs},
    Option{0, "picture", "FILE",
           "the map picture (PNG or JPEG; only its size is read): a mark outside it is a "
           "warning; without --control and --world, a world file beside it (plan.pgw, "
           "plan.pngw or plan.wld for plan.png; .jgw, .jpgw or .wld for a JPEG) places the marks",
           nullptr, &Parsed_Options::picture},
    Option{0, "name", "FIELD",
           "take each mark's Name from FIELD (a CSV column, a GeoJSON property, a KML "
           "ExtendedData field or element, an element in a GPX waypoint), or from a template of "
           "several: '{name} ({ref})'",
           nullptr, &Parsed_Options::name_field},
    Option{0, "tel", "FIELD", "take each mark's Tel from FIELD, or a template, as --name does",
           nullptr, &Parsed_Options::tel_field},
    Option{0, "info", "FIELD",
           "take each mark's Info from FIELD, or a template: '{opening_hours} · {website}' (a "
           "field without a value leaves out its part and the text before it)",
           nullptr, &Parsed_Options::info_field},
    Option{0, "columns", "LIST",
           "a CSV's names for its columns, as FIELD=NAME pairs apart by commas: "
           "--columns X=Rechts,Y=Hoch (FIELD one of X, Y, Name, Tel, Info, Lat, Lon)",
           nullptr, &Parsed_Options::columns},
    Option{0, "sheet", "NAME", "read the workbook's (.xlsx, .ods) sheet NAME instead of its first",
           nullptr, &Parsed_Options::sheet},
    Option{0, "into", "MAP",
           "add the marks to those of the description MAP, each of which keeps its number (the "
           "device finds marks by it); the result replaces MAP, or goes to --output",
           nullptr, &Parsed_Options::into},
    Option{0, "near", "PX",
           "with --into: a new mark within PX pixels (3 when not given) of one of MAP's whose name "
           "reads alike is a near-duplicate, left out with a note",
           nullptr, &Parsed_Options::near},
    Option{0, "keep-duplicates", "", "with --into: keep the near-duplicates too",
           &Parsed_Options::keep_duplicates},
    Option{0, "review", "FILE",
           "with --into: write a CSV of each new mark, what became of it (added with its number, "
           "or a near-duplicate left out or kept) and the map's mark it nearly duplicates",
           nullptr, &Parsed_Options::review},
    Option{0, "routes", "",
           "take a GPX route's points (rtept) and a KML or GeoJSON line's vertices as marks, each "
           "vertex named as its line with its number",
           &Parsed_Options::routes},
    Option{0, "centres", "",
           "take a KML or GeoJSON line's or shape's centre as one mark (a line's vertices' mean, "
           "a shape's area's centroid)",
           &Parsed_Options::centres},
    Option{0, "skip-unnamed", "",
           "leave out the marks without a name (a bench or a toilet among a town's points), with "
           "a note that counts them",
           &Parsed_Options::skip_unnamed},
    Option{'v', "verbose", "",
           "list the lines of the marks that a note sums up (those without a name, a telephone "
           "or an information text, each written as one blank)",
           &Parsed_Options::verbose},
};

// This command has no --strict, so warnings have no status of their own: a text that was cut, or a
// blank written for an empty Name, still ends with 0. An error gives 1 and writes nothing, which
// is why the example in QRLFS_IMPORT_COMMAND can join the import and the conversion with &&: qrlfs
// then runs only after a description was written.
constexpr std::array kImportExits{
    Exit_Status{0, "the description was written"},
    Exit_Status{1,
                "a file of marks cannot be read or has an error (each on standard error as "
                "FILE:LINE: error: ...), or the output cannot be written; nothing is written"},
    Exit_Status{2,
                "the command line is wrong (no file, an unknown option or encoding, or the output "
                "is the file of marks itself)"},
};

// --output means something else here than for qrlfs-import: the description is written back to the
// operand on a save, and this option names a mark file written in addition to it. --control is an
// input and an output at once: the file is read only when it exists, so a new name is no error,
// and each save writes it. --no-open is a flag for the exception, so a run without it opens the
// page. The port arrives as a value like the others, and the table does not test that it is a
// number.
const std::array kEditOptions{
    kHelpOption,
    kVersionOption,
    Option{0, "picture", "FILE", "the map picture (PNG or JPEG) the marks are drawn on", nullptr,
           &Parsed_Options::picture},
    Option{'o', "output", "FILE",
           "also write the mark file FILE on every save, as qrlfs converts the description",
           nullptr, &Parsed_Options::output},
    Option{0, "control", "FILE",
           "the control points, read when FILE exists and written on every save as a CSV of "
           "X, Y, Lat and Lon (default: the description's name with .control.csv)",
           nullptr, &Parsed_Options::control},
    Option{0, "port", "N", "listen on port N of 127.0.0.1 (default: a free one)", nullptr,
           &Parsed_Options::port},
    Option{0, "no-open", "", "do not open the page in the default browser",
           &Parsed_Options::no_open},
};

// What decides between 0 and 1 at the end is whether changes were left unsaved, not how the
// workbench was ended: Ctrl+C after a save gives 0, Ctrl+C with one moved mark still unsaved gives
// 1. A port that cannot be taken is a 1, as the command line was right and the run failed, while a
// port that is no number is a 2.
constexpr std::array kEditExits{
    Exit_Status{0, "the workbench ended with every change saved"},
    Exit_Status{1,
                "the description cannot be read, the port cannot be taken, or the workbench "
                "ended with changes not saved (said on standard error)"},
    Exit_Status{2,
                "the command line is wrong (no description, an unknown option, a port that is "
                "no number, or an output that is an input)"},
};

}  // namespace

// The fields are, in order, the name, the operands, a file name pattern, a one-line summary, the
// long description, the options, the exit statuses, the files and the examples.
// Cli_Parse_Command_Line puts the name and the operands into its usage line when no operand is
// given. Neighbouring string literals are joined with nothing between them, so a piece that ends
// inside a sentence needs its own blank at the end, and two line feeds part the paragraphs. The
// limits 8160, 31, 191 and 30 are plain text that other manuals below repeat, so they have to be
// changed together.
const Command QRLFS_COMMAND{
    "qrlfs",
    "<ini>",
    "*.ini",
    "convert a map description into a mark file",
    "qrlfs reads the map description <ini>, an INI text file that names a map and lists up to "
    "8160 marks, each with X and Y coordinates, a name, a telephone text and an information "
    "text. It prints the map name and the number of marks, writes the mark file <ini>.qrl (or the "
    "file given with --output), prints where the parts of the file lie, and reads the first mark "
    "back.\n\n"
    "The mark file replaces an older one safely: it is written to a new file in the same "
    "directory, flushed to disk and renamed over the old one, so the name always holds the "
    "complete old file or the complete new one. An existing file keeps its permission bits; a "
    "symbolic link is followed and its target replaced.\n\n"
    "The description is a UTF-8 text file in INI form: a [MapInfo] section with MAP_NAME=..., "
    "B=1 and GeoMark=1 (switches, not counts), then one section a mark, numbered from "
    "[GeoMark0] without gaps or leading zeros, each with X=... and Y=... (whole numbers; Y grows "
    "downward on the map page), Name=..., Info=... and Tel=... (at most 31, 191 and 30 bytes). "
    "Write Key=value with nothing around the '='; only # in the first column starts a comment. "
    "The marks end at the first section that is missing or incomplete.\n\n"
    "What the user should know about the description goes to standard error, one line each, as "
    "FILE:LINE: warning: ..., so that an editor can jump to the place. Warnings never change what "
    "is written, unless --strict makes them fail the run.\n\n"
    "With --each, every description given is converted, one after the other, each exactly as a "
    "run with that one path (the same lines on standard output, the same messages, the same mark "
    "file), and a failure does not stop the others. --output-dir puts the mark files into one "
    "directory; two descriptions of the same file name from different directories would share a "
    "mark file there, so the later one fails. Standard error ends with one line that counts the "
    "converted and the failed descriptions and names the failed. Without --each only the first "
    "description is converted, and each further one is named in a warning.",
    kQrlfsOptions,
    kQrlfsExits,
    "<ini>.qrl\nThe mark file, beside the description, unless --output names another or "
    "--output-dir another directory.",
    "# Convert a map and write harbour.ini.qrl beside it\n"
    "qrlfs harbour.ini\n\n"
    "# Check a description in a script, failing on any warning\n"
    "qrlfs --check --strict harbour.ini\n\n"
    "# Write the mark file for the device's card\n"
    "qrlfs -o /media/card/harbour.qrl harbour.ini\n\n"
    "# Convert every map of a folder onto the card, going on after a failure\n"
    "qrlfs --each --output-dir /media/card maps/*.ini",
};

// The pattern takes .ini besides .qrl, since --diff accepts a description for either of its files.
// The two background options place each pixel of the picture: with --background-at 100,50 and
// --background-scale 2, the pixel 10 to the right and 20 down lies at the map point 120,90, that
// is 100 + 10 * 2 and 50 + 20 * 2. Where the result goes without --output depends on the format,
// so the files section names output.log for the listing alone. The text promises that format ini
// converts back to the same bytes, so a change to how qrlfs reads or writes marks touches this
// manual too.
const Command QRLFS_DUMP_COMMAND{
    "qrlfs-dump",
    "<file.qrl>",
    "*.@(qrl|ini)",
    "list a mark file the way a device reads it",
    "qrlfs-dump loads a mark file and writes it out in the chosen format. The listing (format "
    "log) goes to output.log in the current directory, replacing an older one, and the line "
    "\"Read Size <n>\" is printed when n > 0 marks were loaded. The other formats go to "
    "standard output unless --output names a file.\n\n"
    "Format ini writes a map description: [MapInfo] with MAP_NAME, B=1 and GeoMark=1, then one "
    "[GeoMarkN] section a mark with X, Y, Name, Info and Tel, with CRLF line ends. Converting it "
    "with qrlfs gives back the same mark file, byte for byte. What a description cannot hold (a "
    "line break in a text, an empty text after mark 0, bytes after a text's end, a file of no "
    "marks) is written in the nearest form that keeps the other marks, with a warning on standard "
    "error.\n\n"
    "Format csv writes the header X,Y,Name,Tel,Info and one row a mark (RFC 4180, CRLF line ends), "
    "which qrlfs-import reads back. Format json writes {\"marks\": [{\"index\", \"x\", \"y\", "
    "\"name\", \"tel\", \"info\"}, ...]}; a text that is not valid UTF-8 is written with U+FFFD "
    "in place of the bad bytes, with a warning.\n\n"
    "Format html writes one self-contained web page (it loads nothing from the network) that "
    "draws every mark as a dot at its X/Y, the same scale on both axes and Y growing downward "
    "(a checkbox flips it upward), with tick labels and the marks' labels placed where they "
    "overlap nothing; marks at one place are one dot with a count. The plot zooms with the "
    "wheel and pans by dragging; pointing at a dot shows its marks, a click keeps them. With "
    "--background the map picture is drawn under the marks (a checkbox hides it): its top-left "
    "corner at the map point --background-at, --background-scale map units a pixel. Below the "
    "plot, marks sharing a position or a name are listed (and drawn in another colour), and a "
    "table of all marks has a search box that filters the table and the plot as one types. "
    "Each dot carries data-mark=\"<index>\", each label data-label=\"<index>\", and the "
    "page's <html> element data-ready=\"1\" once it responds.\n\n"
    "A file named with --output is replaced safely: the new content is written to a new file in "
    "the same directory and renamed over the old one. A mark file that cannot be opened or is "
    "refused (a wrong magic, more than 8160 marks, shorter than its mark count needs) writes "
    "nothing.\n\n"
    "With --diff OLD NEW, qrlfs-dump tells what changed from OLD to NEW, each a mark file or a "
    "description (read as qrlfs reads it, writing nothing). The marks are aligned by content, as "
    "diff(1) aligns lines: marks equal in every field first, then, between them, a removed and "
    "an added mark that agree in their place or in two of their three texts are one mark that "
    "moved or changed. So one mark inserted in the middle is one mark added and the later marks "
    "renumbered, not every later mark changed. Format text (the default) writes a summary line, a "
    "line a change and a line a range of renumbered marks; json writes {\"changes\": [...], "
    "\"shifts\": [...]}; html writes the map page of NEW with the added, moved and changed marks "
    "in their own colours, each moved mark joined to its old place and each removed mark drawn "
    "where it was. In json and html a text that is not valid UTF-8 is written with U+FFFD in "
    "place of the bad bytes, with a warning that names its file and mark.",
    kDumpOptions,
    kDumpExits,
    "output.log\nThe listing, in the current directory, unless --output names another file.",
    "# List a mark file in output.log\n"
    "qrlfs-dump harbour.ini.qrl\n\n"
    "# Read the listing in a pager\n"
    "qrlfs-dump -o - harbour.ini.qrl | less\n\n"
    "# Get an editable description back from a device's mark file\n"
    "qrlfs-dump --format ini --map-name \"Port Aldwick\" -o harbour.ini card.qrl\n\n"
    "# Open the marks in a spreadsheet\n"
    "qrlfs-dump --format csv -o marks.csv card.qrl\n\n"
    "# Look at the map in a browser\n"
    "qrlfs-dump --format html -o map.html harbour.ini.qrl\n\n"
    "# What changed since last season's mark file\n"
    "qrlfs-dump --diff last-season.qrl harbour.ini",
};

// The pattern lists .ini because a description is read as a source too. An empty Name, Tel or Info
// becomes one blank because an empty text would end the marks: an empty Tel at mark 3 would cost
// the marks after it. The field lengths count bytes of UTF-8, so sixteen letters ü need 32 bytes
// and no longer fit a Name of 31. The limit for an archive grows with its size: at 1 MiB it is 64
// + 64 = 128 MiB. The 85.0511 degrees are the latitude at which the square map of Web Mercator
// ends.
const Command QRLFS_IMPORT_COMMAND{
    "qrlfs-import",
    "<marks>...",
    "*.@(csv|txt|geojson|json|gpx|kml|kmz|xlsx|ods|fods|ini)",
    "build a map description from a spreadsheet (a workbook or its CSV export), a GPS unit's GPX "
    "or a web map's GeoJSON, KML or KMZ",
    "qrlfs-import reads marks from a CSV file or a workbook (.xlsx, .ods, .fods; its first sheet, "
    "or "
    "--sheet's), one row a mark, or from a GeoJSON, GPX, KML or KMZ file, one point a mark (the "
    "kind is told by the content), and writes a map description that "
    "qrlfs converts. Several files, of any kinds, are read in turn into one map, their marks in "
    "the order given, each message at its own file and line. A map description given is read as "
    "a source too: its [GeoMarkN] sections in the order of their numbers, whatever their order "
    "in the file and with any numbers missing, written renumbered from 0: [MapInfo] with MAP_NAME, "
    "B=1 and "
    "GeoMark=1, then [GeoMark0], [GeoMark1] ... "
    "in row order, each with X, Y, Name, Info and Tel, with CRLF line ends and the bytes of the "
    "cells in UTF-8.\n\n"
    "The first line is the header. The columns X, Y, Name, Tel and Info are found by name, or "
    "by the names files in the field give them (Title, Phone, Telefon, contact:phone, "
    "Description, Notes, Beschreibung, ...; the README lists them): case-insensitive, blanks "
    "around the name ignored, in any order; all five are required, and other columns are "
    "ignored with a warning. The delimiter is taken from the header line: "
    "comma, semicolon or tab. Cells may be quoted as in RFC 4180, holding the delimiter and "
    "doubled quotes. LF and CRLF line ends both work. The text is UTF-8 (a byte-order mark is "
    "skipped) or UTF-16 with a byte-order mark; other text is recognised by a character-set "
    "detector and read in the code page found (the Windows code page of the script where an "
    "ISO-8859 set is found and bytes 0x80 to 0x9F stand in the text), with a note that names it; "
    "--encoding names it instead.\n\n"
    "Without X and Y, the columns Lat and Lon (or Latitude, Breitengrad, Lng, Longitude, ...) give "
    "each "
    "mark's place in decimal degrees, a decimal comma taken. GeoJSON Point features "
    "([longitude, latitude]; properties by the same names), GPX waypoints (name, desc or cmt, a "
    "phone element in their extensions) and KML Placemarks with a Point (name, description with "
    "its markup removed, ExtendedData fields by the same names) give marks the same way; other "
    "geometries, routes and tracks are skipped with a "
    "note. Marks given by latitude and longitude are put on the map picture, each at the nearest "
    "pixel, with --control (control points fitted by least squares: two give a similarity, three "
    "or more an affine transform, or the --transform asked for; each point is judged by where "
    "the others put it: a point they put far from its pixel is a warning, one whose latitude "
    "and longitude look swapped an error, and what too few points cannot check is said) or "
    "--world (a world file; with --picture, one beside the picture is found). --picture warns "
    "of each mark outside the picture.\n\n"
    "A workbook's cells are read as the values they hold: a number in its shortest exact form, "
    "whatever the cell shows, a date as 2024-05-01 (with 10:30 when it has a time), a merged "
    "cell's value in its first cell; each message names the row. A KMZ's doc.kml (else its first "
    ".kml) is read as a KML file. An archive that is broken, encrypted, holds more than 4096 "
    "entries or inflates beyond 64 times its size plus 64 MiB is refused.\n\n"
    "Errors name the line of the file (FILE:LINE: error: ...): X or Y not an integer (with a hint "
    "for a decimal comma or point) or outside 32 bits, a cell holding a NUL or text that is not "
    "UTF-8, more than 8160 rows, a missing column, a latitude or longitude that is no number or "
    "beyond 85.0511 degrees north or south or 180 degrees east or west (a GeoJSON Point's "
    "coordinates that are not two numbers included). Any error writes nothing. A text longer than "
    "its field (Name 31, Tel 30, Info 191 bytes) is cut as qrlfs cuts it, an empty Name, Tel or "
    "Info (which would end the marks) is written as one blank, and a line break in a cell becomes "
    "a blank, each with a warning, so that the description holds exactly what the mark file will.",
    kImportOptions,
    kImportExits,
    "FILE\nThe description, when --output names it; replaced safely, and left as it was on any "
    "error.",
    "# Build a description from a spreadsheet and convert it\n"
    "qrlfs-import --map-name \"Port Aldwick\" -o harbour.ini marks.csv && qrlfs harbour.ini\n\n"
    "# A walk's waypoints and a web map's places on one picture\n"
    "qrlfs-import --control control.csv -o town.ini walk.gpx places.kml",
};

// The two spellings of a place in the text are one point: 48°08'27.6" is 48 + 8/60 + 27.6/3600 =
// 48.1410, and 11°33'57.6" is 11.5660, so an edit to one needs the other changed. Without --port
// the port differs from run to run, and the first line printed is then how the user learns the
// address. The token stands behind the #, a part of a URL that browsers do not send with a
// request, so the page itself has to add it to what it asks of the server. The field lengths
// repeat those in the manuals of qrlfs and qrlfs-import.
const Command QRLFS_EDIT_COMMAND{
    "qrlfs-edit",
    "<description>",
    "*.ini",
    "edit a map's marks on its picture in the browser, under the description's rules",
    "qrlfs-edit starts a small web server on the loopback address 127.0.0.1 and prints "
    "\"Open http://127.0.0.1:PORT/#TOKEN\" as its first line; the page it serves (opened in the "
    "default browser unless --no-open) draws the marks of the description on the --picture and "
    "lets them be selected, dragged (mouse, touch, or the arrow keys, with Shift 10 pixels), "
    "added, removed and retexted, with undo and redo. A description that does not exist yet "
    "starts empty.\n\n"
    "In the mode of control points, a click on the picture places a control point, and its "
    "latitude and longitude are typed or pasted as web maps copy them (48.1410, 11.5660, or "
    "48°08'27.6\"N 11°33'57.6\"E). The points are fitted as qrlfs-import fits a control file, "
    "each judged by the others: each point's residual and leave-one-out error, and the fit's "
    "warnings, stand beside it, and an arrow runs from each point to where the fit puts it. "
    "With a fit, the pointer's latitude and longitude are shown, and a GPX, KML, KMZ, GeoJSON, "
    "CSV or workbook dropped onto the page is imported and placed by qrlfs-import's own code, its "
    "messages shown, its marks added after the others.\n\n"
    "Every change is judged on the server by qrlfs-import's own rules, and what they say stands "
    "at the mark in their words: a text longer than its field (Name 31, Tel 30, Info 191 bytes) "
    "with the cut shown, an empty text, a line break, a coordinate outside 32 bits, names cut "
    "until they read alike. Saving (the Save button, or Ctrl+S) writes the description "
    "renumbered from 0 as qrlfs-import writes one and, with --output, the mark file as qrlfs "
    "writes it, each replaced safely; a file that changed on disk since it was read or saved is "
    "not overwritten until the page is told to keep its own.\n\n"
    "Only the page's own requests are answered: each carries the token of the URL, the Host "
    "must be 127.0.0.1:PORT, and what changes the map must be a POST of JSON from the page's "
    "origin. Ctrl+C, or Quit on the page, ends the workbench; changes not saved are said on "
    "standard error.",
    kEditOptions,
    kEditExits,
    "FILE\nThe description, written on each save; --output's mark file with it.",
    "# Edit a map on its picture, and write the card's mark file with each save\n"
    "qrlfs-edit --picture plan.png -o card/harbour.qrl harbour.ini",
};
