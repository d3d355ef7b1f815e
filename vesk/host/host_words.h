// Handlers of the host runtime's built-in words (output, files, sockets,
// system, modules, the C interface, the event loop). Each is defined in the
// file of its family (words_io.cpp, words_ffi.cpp, ...); host.cpp binds them
// to their names in registration order.
#pragma once

namespace vesk {

class VM;

void w_print(VM& vm);
void w_print_stack(VM& vm);
void w_emit(VM& vm);
void w_fopen(VM& vm);
void w_read(VM& vm);
void w_readn(VM& vm);
void w_readl(VM& vm);
void w_write(VM& vm);
void w_close(VM& vm);
void w_nopen(VM& vm);
void w_nbind(VM& vm);
void w_delf(VM& vm);
void w_maked(VM& vm);
void w_listd(VM& vm);
void w_deld(VM& vm);
void w_fstat(VM& vm);
void w_cwd(VM& vm);
void w_chdir(VM& vm);
void w_rand(VM& vm);
void w_time(VM& vm);
void w_clock(VM& vm);
void w_sleep(VM& vm);
void w_getenv(VM& vm);
void w_use(VM& vm);
void w_hsargs(VM& vm);
void w_hsexit(VM& vm);
void w_hseval(VM& vm);
void w_hscap(VM& vm);
void w_dlopen(VM& vm);
void w_dlsym(VM& vm);
void w_dlcall(VM& vm);
void w_dlcb(VM& vm);
void w_cbuf(VM& vm);
void w_cread(VM& vm);
void w_cwrite(VM& vm);
void w_cstr(VM& vm);
void w_caddr(VM& vm);
void w_cpeek(VM& vm);
void w_cpoke(VM& vm);
void w_fdnum(VM& vm);
void w_evpost(VM& vm);
void w_evtmr(VM& vm);
void w_evfd(VM& vm);
void w_evbg(VM& vm);
void w_evdel(VM& vm);
void w_evstep(VM& vm);
void w_evrun(VM& vm);
void w_evstop(VM& vm);
void w_evwfd(VM& vm);
void w_evcnt(VM& vm);
void w_evdue(VM& vm);

}  // namespace vesk
