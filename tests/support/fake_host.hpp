// A Host for tests of command bodies: real folders in a temporary directory, a real run time,
// and a record of every event and exit request.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desktop/host.hpp"
#include "support/temp_dir.hpp"

struct RecordedEvent {
  std::string target;  // "*" for every window, else the window label
  std::string event;
  core::Json payload;
};

class FakeWindows : public desktop::Windows {
 public:
  bool exists(std::string_view label) const override;
  void show(std::string_view label) override;
  void focus(std::string_view label) override;
  core::Result<void> create(const desktop::WindowSpec& spec) override;
  void on_destroyed(std::string_view label, std::move_only_function<void()> handler) override;

  // Test controls.
  void destroy(std::string_view label);
  std::vector<desktop::WindowSpec> created;
  std::vector<std::string> shown, focused;
  std::optional<std::string> fail_create;

 private:
  std::map<std::string, std::vector<std::move_only_function<void()>>, std::less<>> handlers_;
  std::map<std::string, bool, std::less<>> open_;
};

class FakeHost : public desktop::Host {
 public:
  FakeHost();

  core::Result<std::filesystem::path> app_config_dir() const override;
  core::Result<std::filesystem::path> app_data_dir() const override;
  std::string_view package_version() const override { return "0.9.0"; }
  void emit(std::string_view event, const core::Json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const core::Json& payload) override;
  void request_exit(int code) override;
  desktop::Runtime& runtime() override { return runtime_; }
  desktop::StateRegistry& state() override { return state_; }
  desktop::Windows& windows() override { return windows_; }

  // Test controls.
  const TempDir& root() const { return root_; }
  std::filesystem::path config_dir() const { return root_.path() / "config"; }
  std::filesystem::path data_dir() const { return root_.path() / "data"; }
  bool dirs_unavailable = false;
  std::vector<RecordedEvent> events() const;
  // Waits until at least `count` events were recorded (or the timeout passes).
  bool wait_for_events(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
  std::optional<int> exit_code() const;
  FakeWindows& fake_windows() { return windows_; }

 private:
  TempDir root_;
  desktop::Runtime runtime_;
  desktop::StateRegistry state_;
  FakeWindows windows_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
  std::optional<int> exit_code_;
};

std::shared_ptr<FakeHost> make_fake_host();
