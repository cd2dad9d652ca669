// The system whose rules the launcher follows: the system it is built for. Functions whose rules
// differ take a TargetSystem, defaulting to this build's, so the other system's rules stay testable.
#pragma once

#include "build_config.hpp"

namespace core {

enum class TargetSystem { linux, macos };

inline constexpr TargetSystem build_target_system =
    build_config::target_system == "macos" ? TargetSystem::macos : TargetSystem::linux;

}  // namespace core
