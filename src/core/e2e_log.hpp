// The end-to-end log: one line per call ("<unix millis> <message>") appended to the file named by
// ROZAVUDI_E2E_LOG, so that end-to-end checks can follow installs and launches. Off unless set.
#pragma once

#include <string_view>

namespace core {

// Never fails and never throws; any thread. The variable is read afresh at every call.
void e2e_log(std::string_view message);

}  // namespace core
