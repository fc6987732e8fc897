/*
 * Checks what the exception classes report and how they behave as C++ objects: messages, result
 * codes, parameter and file names, inner exceptions and handler matching. The first tests are
 * tables of ready-made values, walked by a loop that names the failing row through SCOPED_TRACE.
 * Later tests build single objects, among them one whose message must equal the text the platform
 * layer returns for the same code. The last test throws its values through CaughtAs to see which
 * handler the class hierarchy selects.
 */
#include "io/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "io/Expect.h"
#include "platform/Platform.h"

using namespace quarn;

namespace {

// Holds a factory rather than a value because the rows are of different classes: kept as Exception
// by value they would be sliced, and the typeid comparison of the clone would prove nothing. The
// caller owns the object that make returns.
struct DefaultCase {
  const char* name;
  std::function<Exception*()> make;
  std::u16string message;
  // Unsigned because codes such as 0x80004005 do not fit a signed 32-bit integer, and brace
  // initialisation rejects the narrowing. The loop casts HResult() to match.
  std::uint32_t hresult;
};

TEST(ExceptionTest, DefaultFormsCarryTheirMessageAndResultCode) {
  const std::vector<DefaultCase> cases = {
      {"Exception", [] { return new Exception(); }, u"Exception.", 0x80004005u},
      {"SystemException", [] { return new SystemException(); }, u"A system exception has occurred.", 0x80131501u},
      {"IOException", [] { return new IOException(); }, u"I/O Error", 0x80131501u},
      {"FileNotFoundException", [] { return new FileNotFoundException(); }, u"Unable to find the specified file.",
       0x80131621u},
      {"DirectoryNotFoundException", [] { return new DirectoryNotFoundException(); }, u"Directory not found",
       0x80070003u},
      {"ArgumentException", [] { return new ArgumentException(); }, u"An invalid argument was specified.", 0x80004005u},
      {"ArgumentOutOfRangeException", [] { return new ArgumentOutOfRangeException(); }, u"Argument is out of range.",
       0x80004005u},
      {"ArgumentNullException", [] { return new ArgumentNullException(); }, u"Argument cannot be null.", 0x80004005u},
      {"ObjectDisposedException", [] { return new ObjectDisposedException(u""); },
       u"The object was used after being disposed.", 0x80004005u},
      {"NotSupportedException", [] { return new NotSupportedException(); }, u"Operation is not supported.",
       0x80004005u},
      {"UnauthorizedAccessException", [] { return new UnauthorizedAccessException(); },
       u"Access to the requested resource is not authorized.", 0x80004005u},
      {"ArithmeticException", [] { return new ArithmeticException(); }, u"The arithmetic operation is not allowed.",
       0x80004005u},
      {"OverflowException", [] { return new OverflowException(); }, u"Number overflow.", 0x80004005u},
  };
  for (const DefaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Exception> e(c.make());
    EXPECT_EQ(e->Message(), c.message);
    EXPECT_EQ(static_cast<std::uint32_t>(e->HResult()), c.hresult);
    EXPECT_FALSE(e->HasInnerException());
    EXPECT_EQ(e->InnerExceptionPtr(), nullptr);
    // The copy an inner exception is kept as is of the same class.
    std::unique_ptr<Exception> clone(e->Clone());
    // typeid gives the dynamic class only for an object of polymorphic type; applied to the two
    // unique_ptr variables it would compare pointer types and match for any clone.
    const Exception& original = *e;
    const Exception& copy = *clone;
    EXPECT_EQ(typeid(copy), typeid(original));
    EXPECT_EQ(clone->Message(), c.message);
  }
}

// The value member slices: a FileNotFoundException row keeps only its SystemException part. The
// table therefore checks what the constructors left in that base part.
struct CodeCase {
  const char* name;
  SystemException value;
  std::int32_t errorCode;
  std::int32_t platformError;
  std::uint32_t hresult;
};

// An error code given by the caller does not leak into the result code: with 5 or 7 it stays
// 0x80131501. The two not-found classes bring their own codes, 2 and 3, with the platform flag set
// to 1 whichever constructor is used.
TEST(ExceptionTest, SystemFamilyCodes) {
  const std::vector<CodeCase> cases = {
      {"IOException()", IOException(), 0, 0, 0x80131501u},
      {"IOException(message)", IOException(u"m"), 0, 0, 0x80131501u},
      {"IOException(message, 5, 1)", IOException(u"m", 5, 1), 5, 1, 0x80131501u},
      {"SystemException(message, 7, 0)", SystemException(u"m", 7, 0), 7, 0, 0x80131501u},
      {"FileNotFoundException()", FileNotFoundException(), 2, 1, 0x80131621u},
      {"FileNotFoundException(message, name)", FileNotFoundException(u"m", u"f"), 2, 1, 0x80131621u},
      {"DirectoryNotFoundException()", DirectoryNotFoundException(), 3, 1, 0x80070003u},
      {"DirectoryNotFoundException(message)", DirectoryNotFoundException(u"m"), 3, 1, 0x80070003u},
  };
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.ErrorCode(), c.errorCode);
    EXPECT_EQ(c.value.IsPlatformError(), c.platformError);
    EXPECT_EQ(static_cast<std::uint32_t>(c.value.HResult()), c.hresult);
  }
}

// The file name is reachable only through FileName() and is not appended to the message, unlike
// the parameter name of the argument family.
TEST(ExceptionTest, FileNotFoundShowsOnlyItsMessage) {
  const FileNotFoundException e(u"Could not find file 'x'.", u"x");
  EXPECT_EQ(e.Message(), u"Could not find file 'x'.");
  EXPECT_EQ(e.FileName(), u"x");
  EXPECT_EQ(FileNotFoundException().FileName(), u"");
}

// Rows of derived classes are sliced to ArgumentException here, yet must still show texts such as
// "Argument is out of range.", so that default text has to be stored in the base part and cannot
// come from an override in the derived class.
struct ComposeCase {
  const char* name;
  ArgumentException value;
  std::u16string shown;
  std::u16string paramName;
};

// An empty name shows the message alone, and an empty message falls back to the default text:
// (u"", u"p") gives "An invalid argument was specified.", a line break and "Parameter name: p".
// Mind the argument order: ArgumentException takes the message first, the two derived classes take
// the name first and read a single argument as the name.
TEST(ExceptionTest, ArgumentFamilyComposesMessageAndParameterName) {
  const std::vector<ComposeCase> cases = {
      {"message only", ArgumentException(u"Name is empty."), u"Name is empty.", u""},
      {"message, empty name", ArgumentException(u"m", u""), u"m", u""},
      {"empty message, name", ArgumentException(u"", u"p"), u"An invalid argument was specified.\nParameter name: p",
       u"p"},
      {"message first, then name", ArgumentException(u"Illegal characters in path", u"path"),
       u"Illegal characters in path\nParameter name: path", u"path"},
      {"out of range: name first", ArgumentOutOfRangeException(u"offset", u"< 0"), u"< 0\nParameter name: offset",
       u"offset"},
      {"out of range: one argument is the name", ArgumentOutOfRangeException(u"Length is less than 0"),
       u"Argument is out of range.\nParameter name: Length is less than 0", u"Length is less than 0"},
      {"null: one argument is the name", ArgumentNullException(u"buffer"),
       u"Argument cannot be null.\nParameter name: buffer", u"buffer"},
      {"null: name first", ArgumentNullException(u"src", u"m"), u"m\nParameter name: src", u"src"},
      {"null: default", ArgumentNullException(), u"Argument cannot be null.", u""},
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.value.Message(), c.shown);
    EXPECT_EQ(c.value.ParamName(), c.paramName);
    // Message() is virtual: through the root the composed text shows as well.
    const Exception& root = c.value;
    EXPECT_EQ(root.Message(), c.shown);
  }
}

// A sentence passed as the only argument ends up in ObjectName() while the message stays the
// default one. The closed-stream tests of FileStream rely on this and compare ObjectName().
TEST(ExceptionTest, ObjectDisposedOneArgumentFormTakesTheObjectName) {
  const ObjectDisposedException e(u"Stream has been closed.");
  EXPECT_EQ(e.Message(), u"The object was used after being disposed.");
  EXPECT_EQ(e.ObjectName(), u"Stream has been closed.");
  const ObjectDisposedException both(u"obj", u"text");
  EXPECT_EQ(both.Message(), u"text");
  EXPECT_EQ(both.ObjectName(), u"obj");
}

TEST(ExceptionTest, CodeFormsTakeThePlatformText) {
  const IOException e(5, 1);
  const std::u16string text = platform::SystemErrorText(5);
  // Must stop the test on an empty text: size() - 2 below would wrap to a huge index and substr
  // would throw.
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(e.Message(), text);
  EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");  // the line break stays
  EXPECT_EQ(e.ErrorCode(), 5);
  EXPECT_EQ(e.IsPlatformError(), 1);
  // A code the platform has no text for gives an empty message, not a failure.
  EXPECT_EQ(SystemException(0x0FFFFFFF, 1).Message(), u"");
  EXPECT_EQ(SystemErrorText(0x0FFFFFFF), u"");
}

TEST(ExceptionTest, InnerExceptionKeepsItsClassAndIsSharedByCopies) {
  const FileNotFoundException cause(u"missing", u"f");
  const IOException outer(u"outer", 2, 1, cause);
  ASSERT_TRUE(outer.HasInnerException());
  // The cast succeeds only if outer holds a complete FileNotFoundException; a copy sliced to
  // Exception would give null here.
  const auto* inner = dynamic_cast<const FileNotFoundException*>(outer.InnerExceptionPtr());
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->FileName(), u"f");
  EXPECT_EQ(inner->Message(), u"missing");

  const IOException copy = outer;  // NOLINT(performance-unnecessary-copy-initialization)
  // Equal addresses show that copying an exception shares its inner one instead of cloning it
  // again.
  EXPECT_EQ(copy.InnerException().get(), outer.InnerException().get());
  EXPECT_EQ(copy.Message(), u"outer");

  // The temporary ArgumentNullException is gone after this statement, so the text read below must
  // come from a copy that plain keeps.
  const Exception plain(u"m", ArgumentNullException(u"p"));
  ASSERT_TRUE(plain.HasInnerException());
  EXPECT_EQ(plain.InnerException()->Message(), u"Argument cannot be null.\nParameter name: p");
  // Builds a chain of three, coded to plain to the null argument; keeping plain as an inner
  // exception must not drop the one inside it.
  const SystemException coded(5, 1, plain);
  EXPECT_EQ(coded.InnerException()->Message(), u"m");
  EXPECT_EQ(coded.InnerException()->InnerException()->Message(), u"Argument cannot be null.\nParameter name: p");
}

// Which handler catches which class.
template <typename Handler, typename Thrown>
bool CaughtAs(const Thrown& thrown) {
  try {
    // A throw copies the static type of its operand. Thrown is deduced from the argument, so
    // callers must pass the concrete class; a value passed as Exception& would be thrown as a
    // plain Exception.
    throw thrown;
  } catch (const Handler&) {
    return true;
  } catch (...) {
    // Swallows whatever Handler did not match, so a mismatch becomes a false result rather than an
    // exception that ends the test.
    return false;
  }
}

TEST(ExceptionTest, HierarchyDecidesWhichHandlerCatches) {
  EXPECT_TRUE(CaughtAs<Exception>(OverflowException()));
  EXPECT_TRUE(CaughtAs<Exception>(ObjectDisposedException(u"x")));
  EXPECT_TRUE(CaughtAs<Exception>(ArgumentNullException()));
  EXPECT_TRUE(CaughtAs<IOException>(FileNotFoundException()));
  EXPECT_TRUE(CaughtAs<IOException>(DirectoryNotFoundException()));
  EXPECT_TRUE(CaughtAs<SystemException>(DirectoryNotFoundException()));
  // Code that catches only IOException does not see a refused access, which is a class outside
  // that branch.
  EXPECT_FALSE(CaughtAs<IOException>(UnauthorizedAccessException()));
  EXPECT_FALSE(CaughtAs<SystemException>(ArgumentException()));
  EXPECT_TRUE(CaughtAs<ArithmeticException>(OverflowException()));
  EXPECT_TRUE(CaughtAs<ArgumentException>(ArgumentOutOfRangeException()));
  EXPECT_FALSE(CaughtAs<ArgumentException>(ObjectDisposedException(u"x")));
  // Not a standard exception: a handler for std::exception lets it through.
  EXPECT_FALSE(CaughtAs<std::exception>(IOException()));
}

}  // namespace
