#include "tools/OutputPath.h"

#include <cstdint>

#include "quarn/burner/OutputFile.h"

namespace videodvd_tool {

bool WriteOutputFile(const std::string& path, const std::string& bytes, quarn::burner::IDataFile* sources,
                     std::string* why) {
  char message[2048];
  std::uint32_t error = 0;
  if (quarn::burner::WriteWholeFile(path.c_str(), bytes.data(), bytes.size(), sources, &error, message,
                                    sizeof message)) {
    return true;
  }
  if (why != nullptr) *why = message;
  return false;
}

}  // namespace videodvd_tool
