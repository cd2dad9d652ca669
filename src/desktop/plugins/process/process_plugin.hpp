// The process plugin: the page's "restart" (after a self-update) and "exit" calls.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "desktop/application.hpp"

namespace desktop {

// Shared by the process plugin and start-up: the plugin notes the page's restart request, start-up
// acts on it once the event loop has ended.
class RestartRequest {
 public:
  // The page's call stays unanswered: the page goes away with the process.
  void ask(Reply pending);
  bool asked() const;

 private:
  mutable std::mutex mutex_;
  bool asked_ = false;
  std::vector<Reply> pending_;
};

class ProcessPlugin : public Plugin {
 public:
  explicit ProcessPlugin(std::shared_ptr<RestartRequest> restart) : restart_(std::move(restart)) {}

  std::string_view name() const override { return "process"; }
  // "restart" ends the application through its normal exit path and asks start-up to run the
  // launcher again; "exit" { code } ends it with that exit code.
  bool handle(PluginCall& call) override;

 private:
  std::shared_ptr<RestartRequest> restart_;
};

}  // namespace desktop
