// What the process was started with, read where any module can ask for it
// (the entry takes no arguments of its own).
#pragma once

#include <string>
#include <vector>

namespace base {

// The process's argument list, program name first, each argument as the
// bytes it was given.
std::vector<std::string> process_arguments();

// The current folder, or the empty text when it cannot be read.
std::string current_folder();

}  // namespace base
