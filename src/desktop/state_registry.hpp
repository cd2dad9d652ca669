// Managed application state: one shared object per type, registered at set-up and reached
// through the application handle from any thread.
#pragma once

#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace desktop {

class StateRegistry {
 public:
  template <class T>
  void manage(std::shared_ptr<T> value) {
    std::lock_guard lock(mutex_);
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  // The registered object; one default-made object is registered on first use. For state that
  // needs no set-up, such as the locks of a module that any command may be first to reach.
  template <class T>
  std::shared_ptr<T> get_or_create() {
    std::lock_guard lock(mutex_);
    std::shared_ptr<void>& slot = values_[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(slot);
  }

  // The registered object, or null when none of this type was registered.
  template <class T>
  std::shared_ptr<T> get() const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace desktop
