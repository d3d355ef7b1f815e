// The data stack: a vector of values with the few operations the words use,
// kept small enough that a push or pop inlines into the run loop. A value
// holds no pointer into itself, so growth moves the bytes as they are.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

#include "vesk/core/value.h"

namespace vesk {

class ValueStack {
public:
    ValueStack() = default;
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() {
        clear();
        std::free(begin_);
    }

    size_t size() const { return static_cast<size_t>(end_ - begin_); }
    bool empty() const { return end_ == begin_; }
    Value& back() { return end_[-1]; }
    const Value& back() const { return end_[-1]; }
    Value& operator[](size_t i) { return begin_[i]; }
    const Value& operator[](size_t i) const { return begin_[i]; }
    Value& at(size_t i) {
        if (i >= size()) throw std::out_of_range("value stack index");
        return begin_[i];
    }
    Value* begin() { return begin_; }
    Value* end() { return end_; }
    const Value* begin() const { return begin_; }
    const Value* end() const { return end_; }

    // v may be an element of this stack: it is copied before any growth.
    [[gnu::always_inline]] void push_back(const Value& v) {
        if (end_ != cap_) [[likely]] {
            ::new (static_cast<void*>(end_)) Value(v);
            ++end_;
        } else {
            grow_and_push(Value(v));
        }
    }
    [[gnu::always_inline]] void push_back(Value&& v) {
        if (end_ != cap_) [[likely]] {
            ::new (static_cast<void*>(end_)) Value(std::move(v));
            ++end_;
        } else {
            grow_and_push(std::move(v));
        }
    }
    template <class... A>
    [[gnu::always_inline]] Value& emplace_back(A&&... a) {
        push_back(Value(std::forward<A>(a)...));
        return back();
    }
    [[gnu::always_inline]] void pop_back() {
        --end_;
        end_->~Value();
    }
    void resize(size_t n) {
        while (size() > n) pop_back();
        while (size() < n) push_back(Value());
    }
    void clear() { resize(0); }

private:
    [[gnu::noinline]] void grow_and_push(Value&& v) {
        const size_t n = size();
        const size_t cap = n ? 2 * n : 16;
        void* grown = std::realloc(static_cast<void*>(begin_), cap * sizeof(Value));
        if (!grown) throw std::bad_alloc();
        begin_ = static_cast<Value*>(grown);
        end_ = begin_ + n;
        cap_ = begin_ + cap;
        ::new (static_cast<void*>(end_)) Value(std::move(v));
        ++end_;
    }

    Value* begin_ = nullptr;
    Value* end_ = nullptr;
    Value* cap_ = nullptr;
};

}  // namespace vesk
