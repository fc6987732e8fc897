// The support layer's exceptions, in the manner of a managed runtime.
//
// Every failure of the support layer is thrown as one of these classes, by value,
// and caught by reference to a base. Each carries a fixed English message, a
// 32-bit result code and, optionally, the exception that caused it (shared, so a
// copy of an exception shares its cause). The argument family adds the offending
// parameter's name and composes its visible text from message and name; the
// system family adds the platform error code (a Win32 code on every platform).
//
// Argument order is part of the contract: ArgumentException takes the message
// first; ArgumentOutOfRangeException and ArgumentNullException take the
// parameter name first, and their one-argument forms take a parameter name
// whatever text is passed. ObjectDisposedException's one-argument form takes the
// object name.
//
// Objects are immutable once built. Not derived from std::exception on purpose:
// a handler for std::exception must not swallow these.
#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>

namespace quarn {

class Exception {
 public:
  Exception();
  explicit Exception(const std::u16string& message);
  Exception(const std::u16string& message, const Exception& inner);
  Exception(const Exception&) = default;
  Exception& operator=(const Exception&) = default;
  virtual ~Exception();

  // The text to show. Only the argument family composes it from more than the message.
  virtual std::u16string Message() const;

  std::int32_t HResult() const { return hresult_; }
  boost::shared_ptr<Exception> InnerException() const { return innerException_; }
  const Exception* InnerExceptionPtr() const { return innerException_.get(); }
  bool HasInnerException() const { return static_cast<bool>(innerException_); }

  // A heap copy of the most derived object; what an inner exception is kept as.
  virtual Exception* Clone() const;

 protected:
  Exception(const std::u16string& message, std::uint32_t hresult);
  Exception(const std::u16string& message, std::uint32_t hresult, const Exception& inner);
  void SetHResult(std::uint32_t hresult) { hresult_ = static_cast<std::int32_t>(hresult); }

 private:
  std::u16string message_;
  std::int32_t hresult_;
  boost::shared_ptr<Exception> innerException_;
};

class SystemException : public Exception {
 public:
  SystemException();
  explicit SystemException(const std::u16string& message);
  SystemException(const std::u16string& message, std::int32_t errorCode, std::int32_t platformError);
  SystemException(const std::u16string& message, std::int32_t errorCode, std::int32_t platformError,
                  const Exception& inner);
  // The message is the platform's text for `errorCode` (SystemErrorText).
  SystemException(std::int32_t errorCode, std::int32_t platformError);
  SystemException(std::int32_t errorCode, std::int32_t platformError, const Exception& inner);

  std::int32_t ErrorCode() const { return errorCode_; }
  std::int32_t IsPlatformError() const { return platformError_; }
  Exception* Clone() const override;

 private:
  std::int32_t platformError_;
  std::int32_t errorCode_;
};

class IOException : public SystemException {
 public:
  IOException();  // "I/O Error"
  explicit IOException(const std::u16string& message);
  IOException(const std::u16string& message, std::int32_t errorCode, std::int32_t platformError);
  IOException(const std::u16string& message, std::int32_t errorCode, std::int32_t platformError,
              const Exception& inner);
  IOException(std::int32_t errorCode, std::int32_t platformError);
  IOException(std::int32_t errorCode, std::int32_t platformError, const Exception& inner);
  Exception* Clone() const override;
};

// Error code 2, platform flag 1, whatever form is used.
class FileNotFoundException : public IOException {
 public:
  FileNotFoundException();
  explicit FileNotFoundException(const std::u16string& message);
  FileNotFoundException(const std::u16string& message, const std::u16string& fileName);
  const std::u16string& FileName() const { return fileName_; }
  Exception* Clone() const override;

 private:
  std::u16string fileName_;
};

// Error code 3, platform flag 1.
class DirectoryNotFoundException : public IOException {
 public:
  DirectoryNotFoundException();
  explicit DirectoryNotFoundException(const std::u16string& message);
  Exception* Clone() const override;
};

class ArgumentException : public Exception {
 public:
  ArgumentException();
  explicit ArgumentException(const std::u16string& message);
  ArgumentException(const std::u16string& message, const std::u16string& paramName);
  // message (or the default when empty), then "\nParameter name: " and the name when there is one.
  std::u16string Message() const override;
  virtual std::u16string ParamName() const;
  Exception* Clone() const override;

 protected:
  struct ParamFirst {};
  ArgumentException(ParamFirst, const std::u16string& paramName, const std::u16string& message);

 private:
  std::u16string paramName_;
};

class ArgumentOutOfRangeException : public ArgumentException {
 public:
  ArgumentOutOfRangeException();
  explicit ArgumentOutOfRangeException(const std::u16string& paramName);
  ArgumentOutOfRangeException(const std::u16string& paramName, const std::u16string& message);
  Exception* Clone() const override;
};

class ArgumentNullException : public ArgumentException {
 public:
  ArgumentNullException();
  explicit ArgumentNullException(const std::u16string& paramName);
  ArgumentNullException(const std::u16string& paramName, const std::u16string& message);
  Exception* Clone() const override;
};

class ObjectDisposedException : public Exception {
 public:
  explicit ObjectDisposedException(const std::u16string& objectName);
  ObjectDisposedException(const std::u16string& objectName, const std::u16string& message);
  const std::u16string& ObjectName() const { return objectName_; }
  Exception* Clone() const override;

 private:
  std::u16string objectName_;
};

class NotSupportedException : public Exception {
 public:
  NotSupportedException();
  explicit NotSupportedException(const std::u16string& message);
  Exception* Clone() const override;
};

class UnauthorizedAccessException : public Exception {
 public:
  UnauthorizedAccessException();
  explicit UnauthorizedAccessException(const std::u16string& message);
  Exception* Clone() const override;
};

class ArithmeticException : public Exception {
 public:
  ArithmeticException();
  explicit ArithmeticException(const std::u16string& message);
  Exception* Clone() const override;
};

class OverflowException : public ArithmeticException {
 public:
  OverflowException();
  explicit OverflowException(const std::u16string& message);
  Exception* Clone() const override;
};

// The platform's message text for a platform error code, line break included;
// empty when the platform has none. Never fails.
std::u16string SystemErrorText(std::int32_t errorCode);

}  // namespace quarn
