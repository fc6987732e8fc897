// The tool's command line as UTF-8, the form every path of the libraries' public
// interface takes.
#pragma once

#include <string>
#include <vector>

namespace videodvd_tool {

// The arguments after the program's name, in order, each as UTF-8. On POSIX
// systems they are argv as given: file names there are bytes, and UTF-8 is the
// usual reading. On Windows argv is in the ANSI code page, which cannot hold most
// file names, so they come from the process's UTF-16 command line instead.
// Returns false, with `error` set, when an argument cannot be written as UTF-8
// (a UTF-16 surrogate without its other half).
bool CommandLineArguments(int argc, char** argv, std::vector<std::string>* arguments, std::string* error);

}  // namespace videodvd_tool
