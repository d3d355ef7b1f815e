// The stack words: dup drop swap depth pick roll.
#include <algorithm>

#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

// Pops n and checks 0 <= n < depth left after the pop.
size_t pop_stack_index(VM& vm, const char* word, const char* range_message) {
    int64_t n;
    if (const int64_t* top = vm.stack.empty() ? nullptr : get_if<int64_t>(&vm.stack.back())) {
        n = *top;
        vm.stack.pop_back();
    } else {
        n = expect_int(vm.pop(), word);
    }
    if (n < 0 || static_cast<uint64_t>(n) >= vm.stack.size()) throw VeskError(range_message);
    return static_cast<size_t>(n);
}

}  // namespace

void w_dup(VM& vm) {
    const Value& top = vm.peek(0);
    if (const int64_t* n = get_if<int64_t>(&top)) {
        const int64_t copy = *n;  // read before the stack may grow
        vm.stack.emplace_back(copy);
    } else {
        vm.push(Value(top));
    }
}

void w_drop(VM& vm) {
    if (vm.stack.empty()) throw VeskError("stack underflow");
    vm.stack.pop_back();
}

void w_swap(VM& vm) {
    if (vm.stack.size() < 2) {
        // Fails as the two pops would, leaving what they would have taken.
        vm.pop();
        vm.pop();
    }
    const size_t n = vm.stack.size();
    vm.stack[n - 1].swap(vm.stack[n - 2]);
}

void w_depth(VM& vm) { vm.push(static_cast<int64_t>(vm.stack.size())); }

void w_pick(VM& vm) {
    const size_t n = pop_stack_index(vm, "pick", "pick index out of range");
    vm.push(Value(vm.peek(n)));
}

void w_roll(VM& vm) {
    const size_t n = pop_stack_index(vm, "roll", "roll index out of range");
    if (n == 0) return;
    // Bubbled up by swaps, which for numbers cost no call at all.
    for (auto it = vm.stack.end() - 1 - static_cast<std::ptrdiff_t>(n); it + 1 != vm.stack.end(); ++it) {
        it->swap(*(it + 1));
    }
}

}  // namespace vesk
