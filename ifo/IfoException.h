// The two failures of an information-file table reader.
//
// A table reader throws one of these at the first problem it meets; the reader's
// Parse catches it and records it as a flag (IfoFileImpl), so neither ever leaves
// the IFO model. They carry nothing: the kind is the whole message.
#pragma once

#include <exception>

// A seek to a table failed, a read delivered fewer bytes than asked for, or the
// parse went past its read budget (see IfoReader).
class InvalidDVDIfoSizeException : public std::exception {};

// A field holds a value that a check of its table refuses.
class InvalidDVDIfoValueException : public std::exception {};

// Throws InvalidDVDIfoValueException unless the check `accepted` holds.
inline void RequireValue(bool accepted) {
  if (!accepted) throw InvalidDVDIfoValueException();
}
