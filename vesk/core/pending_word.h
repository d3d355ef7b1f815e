// A handler for a word whose family is not built yet: the word table stays
// complete, and calling such a word fails with a clear error.
#pragma once

#include "error.h"
#include "vm.h"
#include "words.h"

#define VESK_PENDING_WORD(fn, word) \
    void w_##fn(VM&) { throw VeskError("word not available in this build: " word); }
