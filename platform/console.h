// The program's own lines on its console (standard error): short notices in
// its own words for whoever started it from a terminal, such as running
// without sound or dropping what a server sent past a limit. The game has no
// log file; these lines are all it writes there.
#pragma once
#include <string_view>

namespace plat {

// Writes "quillmarrow: <text>" and a line feed.
void WriteConsoleLine(std::string_view text);

// Makes the standard streams safe to write whatever became of them, before
// the program opens any file: one that was closed is opened on /dev/null, so
// that no file the program opens takes its number and receives its lines;
// and a stream whose reader has gone (a pipe closed under it) fails its
// writes instead of ending the program, its files unsaved.
void KeepStandardStreams();

}  // namespace plat
