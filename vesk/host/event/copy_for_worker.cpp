// The deep copy through which values cross between a VM and a worker thread.
// It walks with an explicit work list, like every other walk over nested
// values, so a list nested a million deep copies without exhausting the
// native stack of either thread.
#include <string>

#include "vesk/host/event/event_loop.h"
#include "vesk/core/qform.h"

namespace vesk {

namespace {

// A container being copied: the source and the copy built so far.
struct CopyFrame {
    const QForm* list = nullptr;
    size_t next = 0;
    ValueVector items;
    const ValueMap* map = nullptr;
    ValueMap::const_iterator entry;
    ValueMap entries;
    std::string pending_key;  // key of the map entry whose value is being copied
};

[[noreturn]] void refuse_handle(const char* ctx) {
    throw VeskError(std::string(ctx) + ": cannot pass handles across worker threads");
}

// Copies a value that holds no container (a Q-form stored as bytes holds only
// integers); false for any other Q-form or map.
bool copy_leaf(const Value& v, const char* ctx, Value& out) {
    switch (v.kind()) {
        case Value::Int: out = get<int64_t>(v); return true;
        case Value::Double: out = get<double>(v); return true;
        case Value::String: out = std::string(get<std::string>(v)); return true;
        case Value::Sym: out = get<Symbol>(v); return true;
        case Value::Handle: refuse_handle(ctx);
        case Value::Qform:
            if (const uint8_t* b = get<QForm>(v).byte_data()) {
                out = QForm::from_bytes(std::vector<uint8_t>(b, b + get<QForm>(v).length));
                return true;
            }
            return false;
        case Value::Map: return false;
        default: out = Nil{}; return true;
    }
}

CopyFrame open_frame(const Value& v) {
    CopyFrame f;
    if (v.kind() == Value::Qform) {
        f.list = &get<QForm>(v);
        f.items.reserve(f.list->length);
    } else {
        // A null map copies as a new empty map: a frame with no entries.
        if (const MapPtr& m = get<MapPtr>(v)) {
            f.map = m.get();
            f.entry = f.map->begin();
        }
    }
    return f;
}

Value close_frame(CopyFrame& f) {
    if (f.list) return QForm::from_vector(std::move(f.items));
    if (f.entries.empty()) return make_empty_map();
    return make_map(std::move(f.entries));
}

}  // namespace

Value copy_for_worker(const Value& v, const char* ctx) {
    Value result;
    if (copy_leaf(v, ctx, result)) return result;
    std::vector<CopyFrame> work;
    work.push_back(open_frame(v));
    while (!work.empty()) {
        CopyFrame& top = work.back();
        const Value* child = nullptr;
        if (top.list && top.next < top.list->length) {
            child = &top.list->at(top.next++);
        } else if (top.map && top.entry != top.map->end()) {
            top.pending_key = top.entry->first;
            child = &top.entry->second;
            ++top.entry;
        }
        if (child) {
            Value copy;
            if (!copy_leaf(*child, ctx, copy)) {
                work.push_back(open_frame(*child));
                continue;
            }
            if (top.list) {
                top.items.push_back(std::move(copy));
            } else {
                top.entries.insert_or_assign(std::move(top.pending_key), std::move(copy));
            }
            continue;
        }
        Value done = close_frame(top);
        work.pop_back();
        if (work.empty()) return done;
        CopyFrame& parent = work.back();
        if (parent.list) {
            parent.items.push_back(std::move(done));
        } else {
            parent.entries.insert_or_assign(std::move(parent.pending_key), std::move(done));
        }
    }
    return result;
}

}  // namespace vesk
