// A vector with the few operations the run loop uses on its data and frame
// stacks, kept small enough that a push or pop inlines there: std::vector's
// own push stays a call at -O2 and above for elements this size.
#pragma once

#include <cstddef>
#include <new>
#include <stdexcept>
#include <utility>

#include "vesk/core/value.h"

namespace vesk {

template <class T>
class InlineStack {
public:
    InlineStack() = default;
    InlineStack(const InlineStack&) = delete;
    InlineStack& operator=(const InlineStack&) = delete;
    ~InlineStack() {
        clear();
        ::operator delete(begin_);
    }

    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    bool empty() const { return end_ == begin_; }
    // Whether at least n elements are there: one compare, no division.
    bool holds(size_t n) const {
        return static_cast<size_t>(reinterpret_cast<const char*>(end_) - reinterpret_cast<const char*>(begin_)) >=
               n * sizeof(T);
    }
    T& back() { return end_[-1]; }
    const T& back() const { return end_[-1]; }
    T& operator[](size_t i) { return begin_[i]; }
    const T& operator[](size_t i) const { return begin_[i]; }
    T& at(size_t i) {
        if (i >= size()) throw std::out_of_range("stack index");
        return begin_[i];
    }
    T* begin() { return begin_; }
    T* end() { return end_; }
    const T* begin() const { return begin_; }
    const T* end() const { return end_; }

    // v may be an element of this stack: it is copied before any growth.
    [[gnu::always_inline]] void push_back(const T& v) {
        if (end_ != cap_) [[likely]] {
            ::new (static_cast<void*>(end_)) T(v);
            ++end_;
        } else {
            grow_and_push(T(v));
        }
    }
    [[gnu::always_inline]] void push_back(T&& v) {
        if (end_ != cap_) [[likely]] {
            ::new (static_cast<void*>(end_)) T(std::move(v));
            ++end_;
        } else {
            grow_and_push(std::move(v));
        }
    }
    template <class... A>
    [[gnu::always_inline]] T& emplace_back(A&&... a) {
        if (end_ != cap_) [[likely]] {
            ::new (static_cast<void*>(end_)) T(std::forward<A>(a)...);
            ++end_;
        } else {
            grow_and_push(T(std::forward<A>(a)...));
        }
        return back();
    }
    [[gnu::always_inline]] void pop_back() {
        --end_;
        end_->~T();
    }
    void resize(size_t n) {
        while (size() > n) pop_back();
        while (size() < n) emplace_back();
    }
    void clear() { resize(0); }

private:
    [[gnu::noinline]] void grow_and_push(T&& v) {
        const size_t n = size();
        const size_t cap = n ? 2 * n : 16;
        T* grown = static_cast<T*>(::operator new(cap * sizeof(T)));
        ::new (static_cast<void*>(grown + n)) T(std::move(v));
        for (size_t k = 0; k < n; ++k) {
            ::new (static_cast<void*>(grown + k)) T(std::move(begin_[k]));
            begin_[k].~T();
        }
        ::operator delete(begin_);
        begin_ = grown;
        end_ = grown + n + 1;
        cap_ = grown + cap;
    }

    T* begin_ = nullptr;
    T* end_ = nullptr;
    T* cap_ = nullptr;
};

using ValueStack = InlineStack<Value>;

}  // namespace vesk
