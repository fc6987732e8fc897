// Assertion helpers for the support layer's tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <typeinfo>

#include "io/Exception.h"
#include "support/TempDir.h"

namespace testsupport {

// Facts of the POSIX backend (a root "/", no drive letters, symbolic links for
// anyone) that a Windows build does not share; tests of them skip there.
constexpr bool kPosixBackend = !VIDEODVD_TARGET_WINDOWS;
#define SKIP_UNLESS_POSIX_BACKEND()                                                   \
  do {                                                                                \
    if (!::testsupport::kPosixBackend) GTEST_SKIP() << "a fact of the POSIX backend"; \
  } while (false)

// Runs `action` and returns the exception it threw when that is exactly of
// class E (not a subclass); records a test failure and returns nothing otherwise.
template <typename E, typename F>
std::optional<E> CatchExactly(F&& action) {
  try {
    action();
  } catch (const E& e) {
    if (typeid(e) == typeid(E)) return e;
    ADD_FAILURE() << "threw " << typeid(e).name() << " instead of " << typeid(E).name() << ": " << Narrow(e.Message());
    return std::nullopt;
  } catch (const quarn::Exception& e) {
    ADD_FAILURE() << "threw " << typeid(e).name() << " instead of " << typeid(E).name() << ": " << Narrow(e.Message());
    return std::nullopt;
  }
  ADD_FAILURE() << "nothing was thrown; expected " << typeid(E).name();
  return std::nullopt;
}

}  // namespace testsupport
