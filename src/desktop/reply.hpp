// The answer channel of one command call from a page: answered once, from any thread.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/json/json.hpp"
#include "core/result.hpp"

namespace desktop {

class Reply {
 public:
  // The sink receives (true, JSON text of the value) or (false, the error text). The desktop
  // layer's sink hands the answer to the main thread; tests record it.
  using Sink = std::move_only_function<void(bool ok, std::string payload)>;

  Reply() = default;
  explicit Reply(Sink sink) : sink_(std::move(sink)) {}
  Reply(Reply&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Reply& operator=(Reply&& other) noexcept {
    if (this != &other) {
      abandon();
      sink_ = std::exchange(other.sink_, nullptr);
    }
    return *this;
  }
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() { abandon(); }

  void resolve(const core::Json& value) { send_raw(true, core::to_json_text(value)); }
  void reject(std::string error) { send_raw(false, std::move(error)); }
  void send(const core::Result<core::Json>& outcome) {
    if (outcome) resolve(*outcome);
    else reject(outcome.error());
  }
  bool answered() const { return !sink_; }

 private:
  void send_raw(bool ok, std::string payload) {
    if (!sink_) return;
    auto sink = std::exchange(sink_, nullptr);
    sink(ok, std::move(payload));
  }
  // A call whose body ended without answering must not leave the page's promise pending.
  void abandon() { send_raw(false, "The command ended without an answer."); }

  Sink sink_;
};

}  // namespace desktop
