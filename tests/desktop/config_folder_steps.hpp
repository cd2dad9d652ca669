// The steps of a start on a config folder named by its path, as the tests take them: the folder
// made (or opened) first, then its lock taken, its socket bound or its launcher asked through it.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "core/result.hpp"
#include "desktop/config_folder.hpp"
#include "desktop/instance_lock.hpp"
#include "desktop/present_channel.hpp"

// The folder's lock, taken as a start takes it; an error where the folder gives no lock.
inline core::Result<desktop::LockAttempt> try_acquire(const std::filesystem::path& config_dir) {
  const desktop::ConfigFolder folder = TRY(desktop::make_config_folder(config_dir));
  desktop::LockAttempt attempt = desktop::InstanceLock::try_acquire(folder);
  if (attempt.no_lock) return core::fail(*attempt.no_lock);
  return attempt;
}

inline std::optional<desktop::InstanceLock> adopt(const std::filesystem::path& config_dir, std::string_view fd_text) {
  const auto folder = desktop::open_config_folder(config_dir);
  if (!folder) return std::nullopt;
  return desktop::InstanceLock::adopt(*folder, fd_text);
}

inline core::Result<desktop::PresentSocket> bind_present_socket(const std::filesystem::path& config_dir) {
  const desktop::ConfigFolder folder = TRY(desktop::open_config_folder(config_dir));
  return desktop::bind_present_socket(folder);
}

inline core::Result<void> ask_to_present(const std::filesystem::path& config_dir,
                                         std::chrono::milliseconds patience = desktop::present_patience) {
  const desktop::ConfigFolder folder = TRY(desktop::open_config_folder(config_dir));
  return desktop::ask_to_present(folder, patience);
}
