#include "tools/Guard.h"

#include <exception>
#include <new>

#include "tools/Commands.h"
#include "tools/Text.h"

namespace videodvd_tool {

int RunGuarded(const std::function<int()>& body, std::ostream& err) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    err << "videodvd: out of memory\n";
  } catch (const std::exception& e) {
    err << "videodvd: " << Printable(e.what()) << "\n";
  } catch (...) {
    err << "videodvd: an unknown exception stopped the run\n";
  }
  err.flush();
  return kExitUsage;
}

}  // namespace videodvd_tool
