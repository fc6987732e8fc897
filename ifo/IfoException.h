// The two failures of an information-file table reader.
//
// A table reader throws one of these at the first problem it meets; the reader's
// Parse catches it and records it as a flag (IfoFileImpl), so neither ever leaves
// the IFO model. They carry little: the kind is the message, and a size
// failure says which of its three causes it was, so a person can be told why.
#pragma once

#include <exception>

// A seek to a table failed, a read delivered fewer bytes than asked for, or the
// parse went past its read budget (see IfoReader).
class InvalidDVDIfoSizeException : public std::exception {
 public:
  enum class Cause {
    Short,       // a seek failed or a read ended early: the file ends before its tables do
    Budget,      // the tables ask for more reading than the file's length justifies
    ReadFailed,  // the source reported a read failure (an I/O error)
  };
  explicit InvalidDVDIfoSizeException(Cause cause = Cause::Short) : cause_(cause) {}
  Cause cause() const { return cause_; }

 private:
  Cause cause_;
};

// A field holds a value that a check of its table refuses.
class InvalidDVDIfoValueException : public std::exception {};

// Throws InvalidDVDIfoValueException unless the check `accepted` holds.
inline void RequireValue(bool accepted) {
  if (!accepted) throw InvalidDVDIfoValueException();
}
