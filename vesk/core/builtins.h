// Binds every built-in word under its name in the VM's global environment.
#pragma once

namespace vesk {

class VM;
void register_builtins(VM& vm);
// Whether fn is a built-in of the table marked pure.
bool is_pure_builtin(void (*fn)(VM&));

}  // namespace vesk
