#pragma once

#include <string>
#include <vector>

// What pxtool's start needs of the system it runs on; each system's folder
// defines it.
namespace pxtool {

// The arguments after the program's name, in UTF-8, the program's text
// everywhere.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Dumps are bytes: standard input, output and error pass them as they are.
void UseBinaryStandardStreams();

}  // namespace pxtool
