// The POSIX side of tools/Arguments.h: the arguments are the bytes the caller
// passed, unconverted.
#include "tools/Arguments.h"

namespace videodvd_tool {

bool CommandLineArguments(int argc, char** argv, std::vector<std::string>* arguments, std::string* /*error*/) {
  arguments->assign(argv + (argc > 0 ? 1 : 0), argv + (argc > 0 ? argc : 0));
  return true;
}

}  // namespace videodvd_tool
