#include "tools/pxtool/SystemStart.h"

namespace pxtool {

// The arguments arrive as the user typed them, in the UTF-8 of the terminal.
std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv + 1, argv + argc);
}

// The streams are bytes already.
void UseBinaryStandardStreams() {}

}  // namespace pxtool
