#pragma once
// Base of everything a scene holds, and the weak reference that tests empty once its
// target is destroyed (the "still exists" test instance accessors rely on).
#include <memory>
#include <string>
#include <type_traits>

namespace hl {

class Object;

// Shared by an object and every Ref to it; cleared when the object is destroyed.
struct LifeToken {
  Object* target = nullptr;
};

class Object {
 public:
  Object() = default;
  virtual ~Object() {
    if (token_) token_->target = nullptr;
  }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // True from the moment Destroy was asked for; the memory goes at the end of the frame.
  bool destroyed() const { return destroyed_; }
  // Made on the first reference taken (components make theirs at once): most scene objects
  // never get one. Unsynchronised, like every other change to a scene object.
  const std::shared_ptr<LifeToken>& token() const {
    if (!token_)
      token_ = std::make_shared<LifeToken>(LifeToken{destroyed_ ? nullptr : const_cast<Object*>(this)});
    return token_;
  }

 protected:
  void MarkDestroyed() {
    destroyed_ = true;
    if (token_) token_->target = nullptr;
  }

 private:
  mutable std::shared_ptr<LifeToken> token_;
  bool destroyed_ = false;
};

// A reference that reads as null once its target is destroyed. Holds no ownership.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : token_(p ? p->token() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : token_(o.token_) {}

  T* get() const { return token_ && token_->target ? static_cast<T*>(token_->target) : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void reset() { token_.reset(); }
  // For code that must hold many references cheaply for a moment (within one frame).
  const std::shared_ptr<LifeToken>& lifeToken() const { return token_; }

 private:
  template <class U>
  friend class Ref;
  std::shared_ptr<LifeToken> token_;
};

}  // namespace hl
