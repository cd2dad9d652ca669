/*
 * Builds the child's environment from the inherited NAME=value list: each launcher variable is
 * removed, then set again only when this launch calls for it.
 */
#include "library/launch/launch_env.hpp"

#include <algorithm>

namespace library {

namespace {

void remove_variable(std::vector<std::string>& environment, std::string_view name) {
  std::erase_if(environment, [name](const std::string& entry) {
    // The name must be followed directly by '='. So removing "ROZAVUDI_LAUNCHER" leaves
    // "ROZAVUDI_LAUNCHER_VERSION=2" in place, since an '_' follows the name there. Every duplicate
    // entry of the name is removed.
    return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
  });
}

void set_variable(std::vector<std::string>& environment, std::string_view name, std::string_view value) {
  // Removing first leaves exactly one entry for the name, appended at the end.
  remove_variable(environment, name);
  environment.push_back(std::string(name) + "=" + std::string(value));
}

}  // namespace

std::vector<EnvPair> launch_env(std::string_view version, const std::optional<std::string>& code) {
  std::vector<EnvPair> pairs{{"ROZAVUDI_LAUNCHER", "1"}, {"ROZAVUDI_LAUNCHER_VERSION", std::string(version)}};
  // An empty code counts as no code.
  if (code && !code->empty()) pairs.emplace_back("ROZAVUDI_HANDOFF_CODE", *code);
  return pairs;
}

std::vector<std::string> game_environment(std::vector<std::string> inherited, const HandoffOutcome& handoff,
                                          const std::optional<std::filesystem::path>& achievements,
                                          std::string_view version) {
  // This is removed even without a path, so a value the launcher inherited never reaches the game.
  remove_variable(inherited, "ROZAVUDI_ACHIEVEMENTS_FILE");
  if (achievements) set_variable(inherited, "ROZAVUDI_ACHIEVEMENTS_FILE", achievements->string());

  // Variables the launcher sets only for a handoff never pass through from its own environment.
  remove_variable(inherited, "ROZAVUDI_HANDOFF_CODE");
  remove_variable(inherited, "ROZAVUDI_LAUNCHER");
  remove_variable(inherited, "ROZAVUDI_LAUNCHER_VERSION");
  // A requested handoff without a code still sets the two launcher variables, just not the code.
  if (handoff.requested)
    for (const auto& [name, value] : launch_env(version, handoff.code)) set_variable(inherited, name, value);
  return inherited;
}

}  // namespace library
