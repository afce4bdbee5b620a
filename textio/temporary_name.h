#pragma once

#include <string>
#include <string_view>

#include "textio/file_system.h"

namespace kova {

// An output is written under a temporary name in its own directory and
// renamed into place once it is complete, so that its name only ever holds
// a whole file. The temporary of `dir/NAME.DLY` is
//
//   dir/NAME.DLY.kova-tmp.HOST.PID.SERIAL
//
// HOST the machine's name (blanks, slashes and other unusual characters
// made '_'), PID the writing process, SERIAL a number that makes it unique
// in that process. A temporary is another process's own while that process
// runs; one whose process has ended on this machine is stale, and the next
// output of the same name removes it. Nothing else is ever removed: not a
// temporary of another machine (a shared directory), not one of a process
// that still runs, not a file whose name only looks alike.

// The directory part of `name`, with its slash ("" for none), and the rest.
std::string directoryOf(std::string_view name);
std::string withoutDirectory(std::string_view name);

// "NAME.DLY.kova-tmp.": what every temporary of `target` begins with,
// without the directory.
std::string temporaryPrefix(std::string_view target);
// A temporary name of `target` for this process.
std::string temporaryNameFor(std::string_view target, unsigned long serial);
// The output a temporary name belongs to, or "" when `name` is none.
std::string targetOfTemporary(std::string_view name);
// Whether `entry`, a name in `target`'s directory without it, is a
// temporary of `target` whose process, on this machine, has ended.
bool isStaleTemporaryOf(std::string_view entry, std::string_view target);

// Removes the stale temporaries of `target`; what cannot be removed stays.
void removeStaleTemporaries(FileSystem& files, const std::string& target);

}  // namespace kova
