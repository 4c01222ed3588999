/*
 * Turns one Command table into a parsed command line, the --help text and the manual page.
 * Cli_Parse_Options builds getopt's own tables from command.options, and the member pointers in
 * each Option say which field of Parsed_Options to set, so the parser names no particular option.
 * The manual page splits its longer texts with paragraphs() and escapes them with roff(). getopt
 * keeps its state in globals, so two parses must not run at the same time.
 */
#include "cli/options.h"

#include <getopt.h>

#include <algorithm>

Parsed_Options Cli_Parse_Options(const Command& command, int argc, char** argv) {
  // '-': operands come back in order as option 1, whatever POSIXLY_CORRECT
  // says; ':': a missing argument is told from an unknown option.
  std::string short_options = "-:";
  std::vector<std::string> long_names;  // owned copies, NUL-terminated for getopt
  std::vector<option> long_options;
  // long_options keeps pointers into these strings. Without the reserve, a growing vector would
  // move them, and the pointers to short names stored inside the string objects would dangle.
  long_names.reserve(command.options.size());
  for (std::size_t i = 0; i < command.options.size(); ++i) {
    const Option& o = command.options[i];
    const int has_arg = o.argument.empty() ? no_argument : required_argument;
    if (o.short_name != 0) {
      short_options += o.short_name;
      if (has_arg == required_argument) short_options += ':';
    }
    long_names.emplace_back(o.long_name);
    // Values start at 256, above any character, so a long option cannot be mistaken for a short
    // one: the option at index 3 comes back as 259 and is found again as 259 - 256.
    long_options.push_back(
        {long_names.back().c_str(), has_arg, nullptr, 256 + static_cast<int>(i)});
  }
  // getopt_long finds the end of the table by this all-zero entry.
  long_options.push_back({nullptr, 0, nullptr, 0});

  Parsed_Options parsed;
  opterr = 0;
  optind = 0;  // 0, not 1: getopt starts afresh
  int c = 0;
  while ((c = getopt_long(argc, argv, short_options.c_str(), long_options.data(), nullptr)) != -1) {
    const Option* matched = nullptr;
    if (c >= 256) {
      matched = &command.options[static_cast<std::size_t>(c - 256)];
    } else if (c == 1) {
      parsed.operands.emplace_back(optarg);
      continue;
    } else if (c == '?' || c == ':') {
      // A long option comes back as its index (256 and up), a short one as its letter.
      std::string name =
          optopt >= 256
              ? "--" +
                    std::string(command.options[static_cast<std::size_t>(optopt - 256)].long_name)
          : optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                        : std::string(argv[optind - 1]);
      // Cuts off an attached argument, so that an unknown --colour=red is reported as --colour.
      name = name.substr(0, name.find('='));
      parsed.error =
          c == '?' ? "unknown option '" + name + "'" : "option '" + name + "' needs an argument";
      return parsed;
    } else {
      const auto it = std::find_if(command.options.begin(), command.options.end(),
                                   [c](const Option& o) { return o.short_name == c; });
      if (it != command.options.end()) matched = &*it;
    }
    if (matched != nullptr && matched->value != nullptr) {
      // An empty argument, as in --output=, still sets the optional, which keeps it apart from an
      // option that was not given.
      parsed.*(matched->value) = optarg != nullptr ? optarg : "";
    } else if (matched != nullptr && matched->flag != nullptr) {
      parsed.*(matched->flag) = true;
    }
  }
  // getopt stops at "--" and leaves optind behind it; what follows is taken as operands even when
  // it starts with a dash.
  for (int i = optind; i < argc; ++i) parsed.operands.emplace_back(argv[i]);
  return parsed;
}

namespace {

// "-o, --output FILE" as --help shows it.
std::string option_words(const Option& o) {
  // The four spaces stand in for "-o, ", so that the long names line up.
  std::string words = o.short_name != 0 ? std::string("-") + o.short_name + ", " : "    ";
  words += "--" + std::string(o.long_name);
  if (!o.argument.empty()) words += " " + std::string(o.argument);
  return words;
}

// Splits text at empty lines.
std::vector<std::string_view> paragraphs(std::string_view text) {
  std::vector<std::string_view> out;
  while (!text.empty()) {
    // Without a further empty line end is npos, and substr takes the whole rest. Empty text gives
    // no paragraphs at all.
    const std::size_t end = text.find("\n\n");
    out.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 2);
  }
  return out;
}

// Text set in roff: backslashes and minus signs escaped, no line starting with
// a control character.
std::string roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (const char c : text) {
    // A dot or an apostrophe at the start of a line would make roff read it as a request; \&
    // prints nothing but takes that first place. Each call counts its text as starting a line.
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
    line_start = c == '\n';
  }
  return out;
}

std::string upper(std::string_view text) {
  std::string out(text);
  // Changes ASCII letters only, whatever the locale: 'q' is 113 and becomes 81, 'Q'.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
  return out;
}

}  // namespace

std::string Cli_Help_Text(const Command& command) {
  std::string out = "usage: " + std::string(command.name) + " [OPTIONS] " +
                    std::string(command.operands) + "\n" + std::string(command.summary) +
                    "\n\nOptions:\n";
  // A first pass finds the widest option, so that the help texts start in one column. If that is
  // "-o, --output FILE", 17 characters, each entry is padded to 19.
  std::size_t width = 0;
  for (const Option& o : command.options) width = std::max(width, option_words(o).size());
  for (const Option& o : command.options) {
    std::string words = option_words(o);
    words.resize(width + 2, ' ');
    out += "  " + words + std::string(o.help) + "\n";
  }
  out += "\nExit status:\n";
  for (const Exit_Status& e : command.exit_statuses) {
    out += "  " + std::to_string(e.status) + "  " + std::string(e.meaning) + "\n";
  }
  out += "\nSee the manual page " + std::string(command.name) + "(1) for more.\n";
  return out;
}

std::string Cli_Manual_Page(const Command& command, std::string_view version) {
  const std::string name(command.name);
  // Requests such as .TH and .PP count only at the start of a line, so each piece added below has
  // to leave the output at a line's end.
  std::string out =
      ".TH " + upper(name) + " 1 \"\" \"qrlfs " + std::string(version) + "\" \"User Commands\"\n";
  out += ".SH NAME\n" + roff(name) + " \\- " + roff(command.summary) + "\n";
  out += ".SH SYNOPSIS\n.B " + roff(name) + "\n[\\fIOPTIONS\\fR] " + roff(command.operands) + "\n";
  out += ".SH DESCRIPTION\n";
  for (const auto p : paragraphs(command.description)) out += ".PP\n" + roff(p) + "\n";
  out += ".SH OPTIONS\n";
  for (const Option& o : command.options) {
    out += ".TP\n";
    if (o.short_name != 0) out += "\\fB\\-" + std::string(1, o.short_name) + "\\fR, ";
    out += "\\fB\\-\\-" + roff(o.long_name) + "\\fR";
    if (!o.argument.empty()) out += " \\fI" + roff(o.argument) + "\\fR";
    out += "\n" + roff(o.help) + "\n";
  }
  out += ".SH \"EXIT STATUS\"\n";
  for (const Exit_Status& e : command.exit_statuses) {
    out += ".TP\n.B " + std::to_string(e.status) + "\n" + roff(e.meaning) + "\n";
  }
  out += ".SH FILES\n";
  for (const auto p : paragraphs(command.files)) {
    // The first line of a paragraph becomes the tag, in italics, and the rest the text under it. A
    // paragraph of one line gives a tag alone.
    const std::size_t end = p.find('\n');
    out += ".TP\n.I " + roff(p.substr(0, end)) + "\n" +
           (end == std::string_view::npos ? "" : roff(p.substr(end + 1)) + "\n");
  }
  out += ".SH EXAMPLES\n";
  for (const auto p : paragraphs(command.examples)) {
    // Here the first line is set as prose, and the commands after it go between .nf and .fi, which
    // keep their line breaks.
    const std::size_t end = p.find('\n');
    out += ".PP\n" + roff(p.substr(0, end)) + "\n";
    if (end != std::string_view::npos)
      out += ".PP\n.nf\n.RS 4\n" + roff(p.substr(end + 1)) + "\n.RE\n.fi\n";
  }
  out += ".SH \"SEE ALSO\"\n";
  bool first = true;
  for (const Command* other : {&QRLFS_COMMAND, &QRLFS_DUMP_COMMAND, &QRLFS_IMPORT_COMMAND}) {
    if (other->name == command.name) continue;
    // The separator is written before each name but the first, so the list ends without a comma
    // even when the skipped command is the last one.
    out += (first ? ".BR " : ",\n.BR ") + roff(other->name) + " (1)";
    first = false;
  }
  out += "\n";
  return out;
}
