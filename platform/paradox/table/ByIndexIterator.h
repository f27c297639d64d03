#pragma once

#include <compare>
#include <cstddef>
#include <iterator>

namespace px {

// Walks a container whose elements are made on demand by its operator[]
// (views into packed storage), so that range-for and the std::ranges
// algorithms work on it. Dereferencing gives a value, never a reference:
// as a legacy iterator it is only an input iterator, as a C++20 one it is
// random-access.
template <class Container, class Value>
class ByIndexIterator {
 public:
  using iterator_concept = std::random_access_iterator_tag;
  using iterator_category = std::input_iterator_tag;
  using value_type = Value;
  using difference_type = std::ptrdiff_t;

  ByIndexIterator() = default;
  ByIndexIterator(const Container* container, size_t index)
      : container_(container), index_(static_cast<difference_type>(index)) {}

  Value operator*() const { return (*container_)[static_cast<size_t>(index_)]; }
  Value operator[](difference_type n) const { return *(*this + n); }

  ByIndexIterator& operator++() {
    ++index_;
    return *this;
  }
  ByIndexIterator operator++(int) {
    ByIndexIterator old = *this;
    ++index_;
    return old;
  }
  ByIndexIterator& operator--() {
    --index_;
    return *this;
  }
  ByIndexIterator operator--(int) {
    ByIndexIterator old = *this;
    --index_;
    return old;
  }
  ByIndexIterator& operator+=(difference_type n) {
    index_ += n;
    return *this;
  }
  ByIndexIterator& operator-=(difference_type n) {
    index_ -= n;
    return *this;
  }
  friend ByIndexIterator operator+(ByIndexIterator it, difference_type n) { return it += n; }
  friend ByIndexIterator operator+(difference_type n, ByIndexIterator it) { return it += n; }
  friend ByIndexIterator operator-(ByIndexIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(const ByIndexIterator& a, const ByIndexIterator& b) {
    return a.index_ - b.index_;
  }
  friend bool operator==(const ByIndexIterator& a, const ByIndexIterator& b) {
    return a.index_ == b.index_;
  }
  friend std::strong_ordering operator<=>(const ByIndexIterator& a, const ByIndexIterator& b) {
    return a.index_ <=> b.index_;
  }

 private:
  const Container* container_ = nullptr;
  difference_type index_ = 0;
};

}  // namespace px
