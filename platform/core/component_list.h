#pragma once
// A scene object's components, in the order they were added. The first two are held in the
// object itself: most objects have one or two, and then need no block of their own, which a
// load would make and a teardown touch and free once per object.
#include "platform/core/component.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace hl {

class ComponentList {
 public:
  using value_type = std::unique_ptr<Component>;
  static constexpr uint32_t kInline = 2;

  ComponentList() = default;
  ~ComponentList() { clear(); }
  ComponentList(const ComponentList&) = delete;
  ComponentList& operator=(const ComponentList&) = delete;

  value_type* begin() { return data_; }
  value_type* end() { return data_ + size_; }
  const value_type* begin() const { return data_; }
  const value_type* end() const { return data_ + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  value_type& operator[](size_t i) { return data_[i]; }
  const value_type& operator[](size_t i) const { return data_[i]; }

  // Destroys the components in the order they were added, and leaves the list empty.
  void clear() {
    for (uint32_t i = 0; i < size_; ++i) data_[i].reset();
    size_ = 0;
    if (data_ != inline_) delete[] data_;
    data_ = inline_;
    capacity_ = kInline;
  }
  void push_back(value_type c) {
    if (size_ == capacity_) Grow();
    data_[size_++] = std::move(c);
  }
  // Removes one entry; those after it move up.
  void erase(value_type* it) {
    for (value_type* next = it + 1; next != end(); ++it, ++next) *it = std::move(*next);
    data_[--size_].reset();
  }

 private:
  void Grow() {
    auto* grown = new value_type[capacity_ * 2];
    for (uint32_t i = 0; i < size_; ++i) grown[i] = std::move(data_[i]);
    if (data_ != inline_) delete[] data_;
    data_ = grown;
    capacity_ *= 2;
  }

  value_type* data_ = inline_;  // inline_ until a third component comes
  uint32_t size_ = 0;
  uint32_t capacity_ = kInline;
  value_type inline_[kInline];
};

}  // namespace hl
