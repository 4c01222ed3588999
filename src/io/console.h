// console.h - the commands' standard output and standard error.
//
// Everything a command prints goes through here, so that a failed write to
// standard output (a full disk, a closed pipe) is noticed and reported
// instead of passing for success. Texts are written as data, never as format
// strings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Prepares the console before a command starts. On Windows: standard input,
// output and error pass bytes unchanged, the console shows UTF-8 (its code
// page is restored at exit), and argc and argv are replaced by the
// arguments in UTF-8, whatever the system's code page. Elsewhere: nothing.
void Console_Start(int& argc, char**& argv);

// Text from a user's file as a message may show it on a terminal: control
// bytes, quotes and backslashes escaped, and cut with "..." after at most 60
// bytes (or shown bytes), before a UTF-8 character that would not fit whole.
std::string Console_Escape(std::string_view text, std::size_t shown = 60);
// The same in double quotes.
std::string Console_Quote(std::string_view text, std::size_t shown = 60);

// Writes text to standard output; a failure is remembered for Console_Finish.
void Console_Out(std::string_view text);

// Writes text from a user's file to standard output: exactly, to a pipe or a
// file; to a terminal with control bytes escaped (\xNN), so that no escape
// sequence in a map acts on the terminal. Line ends (LF, CR LF) and tabs
// stay. With more, a text written in pieces: more pieces follow, the last
// without it, and a line end split between two shows as one.
void Console_Out_Text(std::string_view text, bool more = false);

// Writes one line (text and LF) to standard error, after flushing standard
// output so that both appear in the order they were written.
void Console_Error_Line(std::string_view text);

// Sends standard output to /dev/null from now on (a command's --quiet).
void Console_Quiet();

// Takes standard output for the command's output file, so that nothing else
// reaches it: what was printed is flushed, the command's own lines go to the
// null device from now on, and Console_Stdout_Descriptor() writes where
// standard output did. False (errno EBADF) when standard output is closed.
bool Console_Take_Stdout();

// The descriptor that writes where standard output pointed when the command
// started: 1, or the one Console_Take_Stdout kept.
int Console_Stdout_Descriptor();

// Flushes standard output. When any write to it failed, reports
// "<command>: error: cannot write to standard output: <reason>" on standard
// error and returns 1; otherwise returns status. A reader that closed its
// end of a pipe is no failure: the command ends quietly, as others do.
int Console_Finish(std::string_view command, int status);
