#include <cstdio>
#include <cstdlib>

#include "app/run.hpp"

int main(int argc, char** argv) {
  const int code = app::run(argc, argv);
  // The exit hook has run. Detached workers may still be inside a request; the exit handlers
  // (OpenSSL's clean-up among them) would free what they use under them and crash the process
  // on its way out, so it ends here without them, its output flushed.
  std::fflush(nullptr);
  std::_Exit(code);
}
