// Owners for GLib/GObject references.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace desktop {

// Holds one reference to a GObject and drops it when destroyed; a copy takes a reference of its
// own, and a move passes the one it has.
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* owned) { return GObjectPtr(owned); }  // takes a "transfer full" reference
  // Adds a reference, so the caller keeps its own and must still release it.
  static GObjectPtr retain(T* borrowed) {
    if (borrowed) g_object_ref(borrowed);
    return GObjectPtr(borrowed);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    // The old object goes to `other` by the swap and is let go of only when `other` is destroyed.
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
    if (ptr_) g_object_ref(ptr_);
  }
  GObjectPtr& operator=(const GObjectPtr& other) {
    // The copy takes its reference before the old one is dropped, so assigning an owner to itself
    // keeps the object alive.
    GObjectPtr copy(other);
    std::swap(ptr_, copy.ptr_);
    return *this;
  }
  ~GObjectPtr() {
    if (ptr_) g_object_unref(ptr_);
  }
  T* get() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

 private:
  explicit GObjectPtr(T* ptr) : ptr_(ptr) {}
  T* ptr_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

}  // namespace desktop
