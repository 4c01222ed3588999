/*
 * Builds a bash completion script as one string from a command's option table. One pass over the
 * options fills two texts: the list of option spellings, and a case branch for each option that
 * takes an argument. The helpers supply a branch's pattern and its fixed words, and the script is
 * then assembled around both texts.
 */
#include <string>

#include "cli/options.h"
#include "export/export.h"
#include "io/encoding.h"
#include "place/warp.h"

namespace {

// The words an option's argument can be, when they are few; empty for a file or free text.
std::string argument_words(const Option& option) {
  // Each word is added with a space before it, so the caller drops the first character; a string
  // still empty means there is no fixed list.
  std::string words;
  if (option.long_name == "format") {
    for (const Export_Format& format : Export_Formats()) words += " " + std::string(format.name);
  } else if (option.long_name == "encoding") {
    for (const Encoding& encoding : ENCODINGS) words += " " + std::string(encoding.name);
  } else if (option.long_name == "delimiter") {
    words = " , ; tab";
  } else if (option.long_name == "world-crs") {
    words = " EPSG:3857 EPSG:4326";
  } else if (option.long_name == "transform") {
    for (const Warp_Kind_Info& kind : Warp_Kinds()) words += " " + std::string(kind.name);
  }
  return words;
}

// "-o|--output" as a case pattern.
std::string pattern_of(const Option& option) {
  std::string pattern = "--" + std::string(option.long_name);
  if (option.short_name != 0) pattern = std::string("-") + option.short_name + "|" + pattern;
  return pattern;
}

}  // namespace

std::string Cli_Bash_Completion(const Command& command) {
  std::string function = "_";
  // A '-' in the command name becomes '_' in the function name: "qrlfs-dump" gives "_qrlfs_dump".
  for (const char c : command.name) function += c == '-' ? '_' : c;
  std::string all, cases;
  for (const Option& option : command.options) {
    if (option.short_name != 0) all += std::string(" -") + option.short_name;
    all += " --" + std::string(option.long_name);
    // A flag is listed but gets no branch, so the word after it completes as an option or operand.
    if (option.argument.empty()) continue;
    const std::string words = argument_words(option);
    // Fixed words win over file names; an argument that has neither gets an empty reply. The
    // return keeps the general completion below from replacing the branch's answer.
    cases +=
        "    " + pattern_of(option) + ")\n      " +
        (words.empty() && option.argument == "FILE"
             ? std::string("COMPREPLY=($(compgen -f -- \"$cur\"))")
         : words.empty() ? std::string("COMPREPLY=()")
                         : "COMPREPLY=($(compgen -W \"" + words.substr(1) + "\" -- \"$cur\"))") +
        "\n      return ;;\n";
  }
  // The table must hold at least one option, since substr(1) throws on an empty list. The '!'
  // makes -X drop the names that do not match operand_files, and plusdirs still offers directories
  // to descend into.
  return "# bash completion for " + std::string(command.name) + ", made from its option table\n" +
         function + "() {\n" +
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n" +
         "  case $prev in\n" + cases + "  esac\n" + "  if [[ $cur == -* ]]; then\n" +
         "    COMPREPLY=($(compgen -W \"" + all.substr(1) + "\" -- \"$cur\"))\n" + "  else\n" +
         "    COMPREPLY=($(compgen -f -X '!" + std::string(command.operand_files) +
         "' -- \"$cur\"))\n" + "  fi\n" + "}\n" + "complete -o filenames -o plusdirs -F " +
         function + " " + std::string(command.name) + "\n";
}
