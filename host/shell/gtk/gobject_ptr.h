// Owning handles for GObjects and other GLib-allocated values.
#pragma once

#include <gio/gio.h>
#include <glib-object.h>

#include <memory>
#include <utility>

namespace pomizell::shell::gtk {

// Holds one reference to a GObject. `adopt` takes over a reference the caller was handed
// ("transfer full"); `ref` takes a new one to an object that is only lent ("transfer none").
template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr ref(T* object) {
    if (object) g_object_ref(object);
    return GObjectPtr(object);
  }
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_) g_object_unref(object_);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  T* release() { return std::exchange(object_, nullptr); }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesDeleter {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;

// Holds one reference to a GVariant. `adopt` takes over a reference the caller owns; `sink` takes
// a new value, which GLib hands out floating, and owns it from then on.
struct GVariantDeleter {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};
class GVariantPtr : public std::unique_ptr<GVariant, GVariantDeleter> {
 public:
  using std::unique_ptr<GVariant, GVariantDeleter>::unique_ptr;
  static GVariantPtr adopt(GVariant* value) { return GVariantPtr(value); }
  static GVariantPtr sink(GVariant* value) {
    return GVariantPtr(value ? g_variant_ref_sink(value) : nullptr);
  }
};

struct GVariantIterDeleter {
  void operator()(GVariantIter* iter) const { g_variant_iter_free(iter); }
};
using GVariantIterPtr = std::unique_ptr<GVariantIter, GVariantIterDeleter>;

struct GDBusNodeInfoDeleter {
  void operator()(GDBusNodeInfo* info) const { g_dbus_node_info_unref(info); }
};
using GDBusNodeInfoPtr = std::unique_ptr<GDBusNodeInfo, GDBusNodeInfoDeleter>;

}  // namespace pomizell::shell::gtk
