/*
 * Stands in for the desktop host so tests can check what command bodies asked of it. Window calls
 * land in FakeWindows' public lists and its label-to-open map. Events and exit requests are
 * appended to FakeHost's vectors under one mutex, and each append notifies a condition variable,
 * so wait_for_events can block a test thread until a body on another thread has emitted enough.
 * Folder lookups answer from a temporary root, or both fail alike when dirs_unavailable is set.
 */
#include "support/fake_host.hpp"

using namespace core;
using namespace desktop;

bool FakeWindows::exists(std::string_view label) const {
  const auto found = open_.find(label);
  // A destroyed label stays in the map as false, so it reads as gone, the same as a label never
  // created.
  return found != open_.end() && found->second;
}
void FakeWindows::show(std::string_view label) { shown.emplace_back(label); }
void FakeWindows::focus(std::string_view label) { focused.emplace_back(label); }

Result<void> FakeWindows::create(const WindowSpec& spec) {
  // While fail_create holds text, every create fails with it and records nothing, so the label
  // never becomes open.
  if (fail_create) return fail(*fail_create);
  created.push_back(spec);
  open_[spec.label] = true;
  return {};
}

void FakeWindows::on_destroyed(std::string_view label, std::move_only_function<void()> handler) {
  handlers_[std::string(label)].push_back(std::move(handler));
}

void FakeWindows::destroy(std::string_view label) {
  open_[std::string(label)] = false;
  const auto found = handlers_.find(label);
  if (found == handlers_.end()) return;
  // Handlers are moved out and the entry erased before any runs, so each registration fires at
  // most once and a handler that registers again for this label starts a fresh list.
  auto handlers = std::move(found->second);
  handlers_.erase(found);
  for (auto& handler : handlers) handler();
}

FakeHost::FakeHost() = default;

Result<std::filesystem::path> FakeHost::app_config_dir() const {
  if (dirs_unavailable) return fail("no home directory is set");
  return config_dir();
}

Result<std::filesystem::path> FakeHost::app_data_dir() const {
  if (dirs_unavailable) return fail("no home directory is set");
  return data_dir();
}

void FakeHost::emit(std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({"*", std::string(event), payload});
  changed_.notify_all();
}

void FakeHost::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  std::lock_guard lock(mutex_);
  events_.push_back({std::string(label), std::string(event), payload});
  changed_.notify_all();
}

void FakeHost::request_exit(int code) {
  std::lock_guard lock(mutex_);
  // Only the first exit request is kept; a later code never replaces it, though waiters are still
  // woken.
  if (!exit_code_) exit_code_ = code;
  changed_.notify_all();
}

std::vector<RecordedEvent> FakeHost::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

bool FakeHost::wait_for_events(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
}

std::optional<int> FakeHost::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

std::shared_ptr<FakeHost> make_fake_host() { return std::make_shared<FakeHost>(); }
