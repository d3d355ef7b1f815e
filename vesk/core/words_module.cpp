// The word `use`: loads a module once.
#include "vm.h"
#include "word_name.h"
#include "words.h"

namespace vesk {

void w_use(VM& vm) {
    Value v = vm.pop();
    vm.use_module(word_name_arg(v, "use"));
}

}  // namespace vesk
