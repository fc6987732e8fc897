/*
 * Builds the exception hierarchy that the I/O layer throws. Shorter constructors delegate to
 * fuller ones, filling in a default message, zero codes or a system error text, until the
 * Exception base stores the message and result code. The system branch adds two error numbers, and
 * its not-found classes then replace the result code; the argument branch stores a parameter name
 * and joins it to the text only when Message() is called. Every class overrides Clone() with its
 * own type, which is how an exception keeps a full copy of the one that caused it.
 */
#include "io/Exception.h"

#include "platform/Platform.h"

namespace quarn {

namespace {

// Result codes, as a managed runtime reports them.
constexpr std::uint32_t kHResultFail = 0x80004005u;
// Replaces the general failure code for SystemException and what derives from it, unless a
// constructor body sets a narrower one.
constexpr std::uint32_t kHResultSystem = 0x80131501u;
constexpr std::uint32_t kHResultFileNotFound = 0x80131621u;
constexpr std::uint32_t kHResultDirectoryNotFound = 0x80070003u;

// These go into the errorCode slot of IOException, separately from the result codes above; a
// not-found exception carries one of each.
constexpr std::int32_t kFileNotFoundCode = 2;
constexpr std::int32_t kPathNotFoundCode = 3;

// Serves both as the default constructor's message and as the fallback in
// ArgumentException::Message() when the stored text is empty.
const char16_t kArgumentDefault[] = u"An invalid argument was specified.";

}  // namespace

// --- Exception --------------------------------------------------------------

Exception::Exception() : Exception(u"Exception.") {}
Exception::Exception(const std::u16string& message) : Exception(message, kHResultFail) {}
Exception::Exception(const std::u16string& message, const Exception& inner)
    : Exception(message, kHResultFail, inner) {}
// The code arrives unsigned because constants such as 0x80004005 exceed the signed 32-bit range.
// The cast keeps the bits, so that value is stored as -2147467259, and a failure code tests as
// negative.
Exception::Exception(const std::u16string& message, std::uint32_t hresult)
    : message_(message), hresult_(static_cast<std::int32_t>(hresult)) {}
// The cause is cloned, not referenced: the caught exception passed as inner may be destroyed when
// its handler ends, while this object travels on. The virtual Clone() keeps the cause's real type.
Exception::Exception(const std::u16string& message, std::uint32_t hresult, const Exception& inner)
    : message_(message), hresult_(static_cast<std::int32_t>(hresult)), innerException_(inner.Clone()) {}
Exception::~Exception() = default;

std::u16string Exception::Message() const { return message_; }
// The copy is heap-allocated and belongs to the caller. A derived class that lacks its own
// override would be cut down to its nearest base when stored as an inner exception.
Exception* Exception::Clone() const { return new Exception(*this); }

// --- SystemException ----------------------------------------------------------

SystemException::SystemException() : SystemException(u"A system exception has occurred.") {}
// With only a message there is no failure number to report, so both codes are 0; the result code
// is still kHResultSystem.
SystemException::SystemException(const std::u16string& message) : SystemException(message, 0, 0) {}
SystemException::SystemException(const std::u16string& message, std::int32_t errorCode,
                                 std::int32_t platformError)
    : Exception(message, kHResultSystem), platformError_(platformError), errorCode_(errorCode) {}
SystemException::SystemException(const std::u16string& message, std::int32_t errorCode,
                                 std::int32_t platformError, const Exception& inner)
    : Exception(message, kHResultSystem, inner), platformError_(platformError), errorCode_(errorCode) {}
// The text is looked up once, during construction, and stored like any other message. Only
// errorCode selects it; platformError is just carried along.
SystemException::SystemException(std::int32_t errorCode, std::int32_t platformError)
    : SystemException(SystemErrorText(errorCode), errorCode, platformError) {}
SystemException::SystemException(std::int32_t errorCode, std::int32_t platformError, const Exception& inner)
    : SystemException(SystemErrorText(errorCode), errorCode, platformError, inner) {}
Exception* SystemException::Clone() const { return new SystemException(*this); }

// --- IOException family ---------------------------------------------------------

IOException::IOException() : SystemException(u"I/O Error") {}
IOException::IOException(const std::u16string& message) : SystemException(message) {}
IOException::IOException(const std::u16string& message, std::int32_t errorCode, std::int32_t platformError)
    : SystemException(message, errorCode, platformError) {}
IOException::IOException(const std::u16string& message, std::int32_t errorCode, std::int32_t platformError,
                         const Exception& inner)
    : SystemException(message, errorCode, platformError, inner) {}
IOException::IOException(std::int32_t errorCode, std::int32_t platformError)
    : SystemException(errorCode, platformError) {}
IOException::IOException(std::int32_t errorCode, std::int32_t platformError, const Exception& inner)
    : SystemException(errorCode, platformError, inner) {}
Exception* IOException::Clone() const { return new IOException(*this); }

FileNotFoundException::FileNotFoundException() : FileNotFoundException(u"Unable to find the specified file.") {}
FileNotFoundException::FileNotFoundException(const std::u16string& message)
    : FileNotFoundException(message, std::u16string()) {}
// A caller that gives no name ends up here with an empty fileName.
FileNotFoundException::FileNotFoundException(const std::u16string& message, const std::u16string& fileName)
    : IOException(message, kFileNotFoundCode, 1), fileName_(fileName) {
  // The IOException constructors take no result code, so the base has already stored
  // kHResultSystem by now. This has to run in the body, after the base is built, to replace it.
  SetHResult(kHResultFileNotFound);
}
Exception* FileNotFoundException::Clone() const { return new FileNotFoundException(*this); }

DirectoryNotFoundException::DirectoryNotFoundException() : DirectoryNotFoundException(u"Directory not found") {}
// Being an IOException, this is also caught by handlers for that type, so a handler for the
// narrower type must come first.
DirectoryNotFoundException::DirectoryNotFoundException(const std::u16string& message)
    : IOException(message, kPathNotFoundCode, 1) {
  SetHResult(kHResultDirectoryNotFound);
}
Exception* DirectoryNotFoundException::Clone() const { return new DirectoryNotFoundException(*this); }

// --- Argument family --------------------------------------------------------------

ArgumentException::ArgumentException() : ArgumentException(kArgumentDefault) {}
ArgumentException::ArgumentException(const std::u16string& message) : Exception(message) {}
// Here the message comes first and the parameter name second, the reverse of the derived argument
// classes.
ArgumentException::ArgumentException(const std::u16string& message, const std::u16string& paramName)
    : Exception(message), paramName_(paramName) {}
// The ParamFirst tag exists because both orders take two strings and could not be overloaded
// otherwise. Derived classes pass it to hand over the name before the message.
ArgumentException::ArgumentException(ParamFirst, const std::u16string& paramName, const std::u16string& message)
    : Exception(message), paramName_(paramName) {}

// The text is composed on each call and the stored message stays unchanged.
// ArgumentException(u"Empty path.", u"path") gives "Empty path.", a line break, then "Parameter
// name: path"; without a parameter name the text stands alone.
std::u16string ArgumentException::Message() const {
  // The qualified call reads the stored message; an unqualified one would call this function again
  // without end.
  std::u16string text = Exception::Message();
  if (text.empty()) text = kArgumentDefault;
  if (paramName_.empty()) return text;
  return text + u"\nParameter name: " + paramName_;
}
std::u16string ArgumentException::ParamName() const { return paramName_; }
Exception* ArgumentException::Clone() const { return new ArgumentException(*this); }

ArgumentOutOfRangeException::ArgumentOutOfRangeException()
    : ArgumentException(ParamFirst{}, std::u16string(), u"Argument is out of range.") {}
// A single string is the parameter name here, whereas ArgumentException takes a single string as
// the message.
ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::u16string& paramName)
    : ArgumentException(ParamFirst{}, paramName, u"Argument is out of range.") {}
ArgumentOutOfRangeException::ArgumentOutOfRangeException(const std::u16string& paramName,
                                                         const std::u16string& message)
    : ArgumentException(ParamFirst{}, paramName, message) {}
Exception* ArgumentOutOfRangeException::Clone() const { return new ArgumentOutOfRangeException(*this); }

ArgumentNullException::ArgumentNullException()
    : ArgumentException(ParamFirst{}, std::u16string(), u"Argument cannot be null.") {}
// As with the out-of-range class, the one string names the parameter:
// ArgumentNullException(u"path") reports "Argument cannot be null." followed by the parameter line
// for path.
ArgumentNullException::ArgumentNullException(const std::u16string& paramName)
    : ArgumentException(ParamFirst{}, paramName, u"Argument cannot be null.") {}
ArgumentNullException::ArgumentNullException(const std::u16string& paramName, const std::u16string& message)
    : ArgumentException(ParamFirst{}, paramName, message) {}
Exception* ArgumentNullException::Clone() const { return new ArgumentNullException(*this); }

// --- The rest ------------------------------------------------------------------------

ObjectDisposedException::ObjectDisposedException(const std::u16string& objectName)
    : ObjectDisposedException(objectName, u"The object was used after being disposed.") {}
// The object name is kept in its own field and is not merged into the message passed to the base.
ObjectDisposedException::ObjectDisposedException(const std::u16string& objectName, const std::u16string& message)
    : Exception(message), objectName_(objectName) {}
Exception* ObjectDisposedException::Clone() const { return new ObjectDisposedException(*this); }

NotSupportedException::NotSupportedException() : Exception(u"Operation is not supported.") {}
// Derives straight from Exception, so a handler for ArgumentException does not catch it.
// Directory::Delete throws this for ":", while CreateDirectory throws ArgumentException for the
// same path.
NotSupportedException::NotSupportedException(const std::u16string& message) : Exception(message) {}
Exception* NotSupportedException::Clone() const { return new NotSupportedException(*this); }

UnauthorizedAccessException::UnauthorizedAccessException()
    : Exception(u"Access to the requested resource is not authorized.") {}
// Not part of the IOException family: a handler for IOException, such as the one in
// FileSystemInfo::Refresh, lets this pass through.
UnauthorizedAccessException::UnauthorizedAccessException(const std::u16string& message) : Exception(message) {}
Exception* UnauthorizedAccessException::Clone() const { return new UnauthorizedAccessException(*this); }

ArithmeticException::ArithmeticException() : Exception(u"The arithmetic operation is not allowed.") {}
ArithmeticException::ArithmeticException(const std::u16string& message) : Exception(message) {}
Exception* ArithmeticException::Clone() const { return new ArithmeticException(*this); }

OverflowException::OverflowException() : ArithmeticException(u"Number overflow.") {}
// Goes through ArithmeticException, so handlers for that type also catch overflows.
OverflowException::OverflowException(const std::u16string& message) : ArithmeticException(message) {}
Exception* OverflowException::Clone() const { return new OverflowException(*this); }

// Converts the signed number held by exceptions to the platform's code type. The platform::
// qualifier selects the lookup of the same name there rather than this function.
std::u16string SystemErrorText(std::int32_t errorCode) {
  return platform::SystemErrorText(static_cast<platform::ErrorCode>(errorCode));
}

}  // namespace quarn
