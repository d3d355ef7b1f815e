// Binds every built-in word under its name in the VM's global environment.
#pragma once

namespace vesk {

class VM;
void register_builtins(VM& vm);

}  // namespace vesk
