// Handle opening. The archive wins over a disk file of the same name, but
// only for plain reading: any other mode goes to the disk.
#include "vesk/host/handles/open_handle.h"

#include <cstdio>
#include <string>

#include "vesk/host/handles/real_file_handle.h"
#include "vesk/host/handles/stdin_handle.h"
#include "vesk/host/handles/stdout_handle.h"
#include "vesk/host/handles/vfs_file_handle.h"
#include "vesk/core/vm.h"
#include "vesk/host/host.h"

namespace vesk {

std::shared_ptr<IOHandle> open_handle(VM& vm, std::string_view name, std::string_view mode) {
    if (name == "0") {
        if (mode.find_first_of("wa") != std::string_view::npos) return std::make_shared<StdoutHandle>(stdout);
        return std::make_shared<StdinHandle>();
    }
    if (name == "1") return std::make_shared<StdoutHandle>(stdout);
    if (name == "2") return std::make_shared<StdoutHandle>(stderr);
    if (mode == "r" || mode == "rb") {
        if (auto bytes = host(vm).vfs.read(name)) return std::make_shared<VfsFileHandle>(std::move(*bytes));
    }
    return open_real_file(std::string(name), mode);
}

}  // namespace vesk
