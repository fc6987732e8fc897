// Stops the layout at the first failed check of a DVD-Video folder.
//
// The layout steps throw it with the VideoDVDError code of the check; the
// layout entry (VideoDVD::LayoutDisc) catches it, stores the code as the
// object's last error and returns false. It never leaves the library and has no
// message of its own.
#pragma once

#include <cstdint>
#include <exception>

class InvalidDVDStructureException : public std::exception {
 public:
  explicit InvalidDVDStructureException(std::uint32_t errorCode) : code(errorCode) {}

  std::uint32_t code;  // a quarn::burner::VideoDVDError value
};
