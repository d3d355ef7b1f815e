// The stack words: dup drop swap depth pick roll.
#include <algorithm>

#include "vm.h"
#include "words.h"

namespace vesk {

namespace {

// Pops n and checks 0 <= n < depth left after the pop.
size_t pop_stack_index(VM& vm, const char* word, const char* range_message) {
    Value v = vm.pop();
    const int64_t n = expect_int(v, word);
    if (n < 0 || static_cast<uint64_t>(n) >= vm.stack.size()) throw VeskError(range_message);
    return static_cast<size_t>(n);
}

}  // namespace

void w_dup(VM& vm) { vm.push(Value(vm.peek(0))); }

void w_drop(VM& vm) { vm.pop(); }

void w_swap(VM& vm) {
    Value b = vm.pop();
    Value a = vm.pop();
    vm.push(std::move(b));
    vm.push(std::move(a));
}

void w_depth(VM& vm) { vm.push(static_cast<int64_t>(vm.stack.size())); }

void w_pick(VM& vm) {
    const size_t n = pop_stack_index(vm, "pick", "pick index out of range");
    vm.push(Value(vm.peek(n)));
}

void w_roll(VM& vm) {
    const size_t n = pop_stack_index(vm, "roll", "roll index out of range");
    auto first = vm.stack.end() - 1 - static_cast<std::ptrdiff_t>(n);
    std::rotate(first, first + 1, vm.stack.end());
}

}  // namespace vesk
