// The word `use`: loads a module once.
#include "vesk/core/vm.h"
#include "vesk/host/modules.h"
#include "vesk/core/word_name.h"
#include "vesk/host/host_words.h"

namespace vesk {

void w_use(VM& vm) {
    Value v = vm.pop();
    use_module(vm, word_name_arg(v, "use"));
}

}  // namespace vesk
