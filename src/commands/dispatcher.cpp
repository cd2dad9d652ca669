#include "commands/dispatcher.hpp"

#include "commands/command_table.hpp"

namespace commands {

namespace {

const CommandEntry* find_command(std::string_view name) {
  for (auto table : {shell_commands(), account_commands(), catalog_commands(), install_commands(), play_commands()})
    for (const CommandEntry& entry : table)
      if (entry.name == name) return &entry;
  return nullptr;
}

}  // namespace

bool dispatch_command(desktop::CommandCall& call) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  if (entry->mode == CommandMode::sync) {
    call.reply.send(entry->run(call));
    return true;
  }
  // Arguments are read inside the task, so an argument error of an async command also arrives
  // asynchronously, like every other answer of that command.
  desktop::AppHandle app = call.app;
  app->runtime().spawn([run = entry->run, call = std::move(call)]() mutable { call.reply.send(run(call)); });
  return true;
}

}  // namespace commands
