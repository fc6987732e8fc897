// Reference counting shared by every object that crosses the library boundary.
//
// An object starts with a count of 0; whoever creates it for a caller adds the
// first reference. AddRef and DecrementRef are atomic, so references may be
// taken and given back from several threads; nothing else about the objects
// is thread-safe unless their own header says so. The base never destroys:
// each class decides in Release what happens when the count reaches 0 (as a
// rule it destroys itself), so an object is never deleted through a pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace quarn {

class ReferenceCounted {
 protected:
  // Only Release destroys; a caller never deletes a counted object.
  virtual ~ReferenceCounted() = default;

 public:
  ReferenceCounted() = default;
  ReferenceCounted(const ReferenceCounted&) = delete;
  ReferenceCounted& operator=(const ReferenceCounted&) = delete;

  // Atomically adds one reference; returns the new count.
  virtual std::int32_t AddRef() { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // Atomically gives back one reference; returns the new count. Never destroys.
  virtual std::int32_t DecrementRef() { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }
  // The current count.
  virtual std::int32_t GetRefCount() const { return count_.load(std::memory_order_acquire); }
  // Gives back one reference; the derived class decides what happens at 0.
  virtual void Release() = 0;

 private:
  std::atomic<std::int32_t> count_{0};
};

// Holds one reference on a counted object and gives it back when it goes, so
// that no path forgets a Release. T needs Release(); copying also needs AddRef().
template <typename T>
class Ref {
 public:
  Ref() = default;
  // Takes over a reference the caller already owns (the result of a factory,
  // GetAt, CloneNode, FindByPath...).
  static Ref Adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    return ref;
  }
  // Adds a reference of its own to `object` (which may be null).
  static Ref Share(T* object) {
    if (object != nullptr) object->AddRef();
    return Adopt(object);
  }

  Ref(const Ref& other) : object_(other.object_) {
    if (object_ != nullptr) object_->AddRef();
  }
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~Ref() { Reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

  // Gives back the held reference, if any.
  void Reset() {
    if (object_ != nullptr) std::exchange(object_, nullptr)->Release();
  }
  // Hands the held reference to the caller, who must give it back.
  T* Detach() { return std::exchange(object_, nullptr); }
  // For out-parameters such as GetRoot(T**): gives back what is held and
  // returns the slot that receives the new reference.
  T** Receive() {
    Reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace quarn
