// The Q-form, string and map words: thin handlers over the container and
// UTF-8 operations (qform.h, utf8.h).
//
// Containers are moved out of the popped Values, never copied, so that a
// Q-form or map held only by the data stack reaches the operations unshared
// and is changed in place; an accumulator built in a loop stays linear.
// Every argument is tested before the first push.
#include <cstdint>
#include <string>
#include <utility>

#include "vesk/core/error.h"
#include "vesk/core/qform.h"
#include "vesk/core/utf8.h"
#include "vesk/core/value.h"
#include "vesk/core/vm.h"
#include "vesk/core/words.h"

namespace vesk {

namespace {

// The string moved out of a popped Value, after the type test.
std::string take_string(Value& v, std::string_view ctx) {
    // Called only for its type test, which throws with ctx in the message; the string is then
    // moved out of v, so v must not be read as a string afterwards.
    expect_string(v, ctx);
    return std::move(get<std::string>(v));
}

// One integer 0 to 255 per byte.
QForm string_bytes(std::string_view s) {
    // Reading through unsigned bytes keeps values at 128 and above positive: byte 0xC3 becomes
    // 195, not -61.
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    return QForm::from_bytes(std::vector<uint8_t>(b, b + s.size()));
}

// Only 0 to length - 1 pass; negative indices do not count from the end, so -1 on a Q-form of
// length 3 is out of range.
bool index_in(int64_t i, const QForm& q) { return i >= 0 && static_cast<uint64_t>(i) < q.length; }

// Fields between non-overlapping occurrences of sep (not empty); n
// occurrences give n + 1 fields, empty ones included.
ValueVector split_fields(std::string_view s, std::string_view sep) {
    ValueVector out;
    size_t pos = 0;
    while (true) {
        // Example: "a,,b" split on "," finds hits at 1 and 2 and gives "a", "", "b"; an empty s
        // gives one empty field.
        size_t hit = s.find(sep, pos);
        if (hit == std::string_view::npos) {
            out.emplace_back(std::string(s.substr(pos)));
            return out;
        }
        out.emplace_back(std::string(s.substr(pos, hit - pos)));
        // Stepping past the whole separator keeps hits from overlapping: "aaa" split on "aa" gives
        // "" and "a".
        pos = hit + sep.size();
    }
}

}  // namespace

void w_cons(VM& vm) {
    Value qv = vm.pop();
    // The Q-form is popped and tested before the element is popped, so a non-Q-form fails with the
    // element still on the stack.
    QForm q = take_qform(qv, "cons");
    Value x = vm.pop();
    vm.push(qform_cons(q, std::move(x)));
}

void w_uncons(VM& vm) {
    // The flag on top counts what came off: "ab" gives a Q-form holding 98, then 97, then 1, and
    // an empty string or Q-form gives an empty Q-form and 0 with no element.
    const Value v = vm.pop();
    if (v.kind() == Value::String) {
        // The rest is a byte Q-form, built directly rather than as a view
        // that would keep the first byte's slot alive.
        const std::string& s = get<std::string>(v);
        if (s.empty()) {
            vm.push(QForm{});
            vm.push(int64_t{0});
            return;
        }
        // A string is taken apart by byte, not by UTF-8 character: "é" gives 195 and a rest
        // holding 169.
        int64_t first = static_cast<unsigned char>(s[0]);
        vm.push(string_bytes(std::string_view(s).substr(1)));
        vm.push(first);
        vm.push(int64_t{1});
        return;
    }
    if (v.kind() != Value::Qform) throw VeskError("uncons expects Q-form or string");
    const QForm& q = get<QForm>(v);
    if (q.empty()) {
        vm.push(QForm{});
        vm.push(int64_t{0});
        return;
    }
    auto [rest, first] = qform_uncons(q);
    vm.push(std::move(rest));
    vm.push(std::move(first));
    vm.push(int64_t{1});
}

void w_qpush(VM& vm) {
    Value qv = vm.pop();
    // qv is not dropped after the take: it goes to rebox with the result, as in qset, mset and
    // mdel.
    QForm q = take_qform(qv, "qpush");
    Value x = vm.pop();
    vm.push(rebox(std::move(qv), qform_push(std::move(q), std::move(x))));
}

void w_qpop(VM& vm) {
    Value qv = vm.pop();
    QForm q = take_qform(qv, "qpop");
    // The last element ends on top, above the rest, and no success flag follows it as in uncons.
    auto [rest, last] = qform_pop(q);
    vm.push(std::move(rest));
    vm.push(std::move(last));
}

void w_qlen(VM& vm) {
    const Value x = vm.pop();
    // Anything that is not a Q-form gives 0, so an empty Q-form and a non-Q-form look alike here,
    // as with slen on non-strings.
    vm.push(static_cast<int64_t>(x.kind() == Value::Qform ? get<QForm>(x).length : 0));
}

void w_qget(VM& vm) {
    Value iv = vm.pop();
    int64_t i = expect_int(iv, "qget");
    const Value qv = vm.pop();
    // A non-Q-form or an out-of-range index gives nil instead of an error, but a non-integer index
    // has already thrown in expect_int.
    if (qv.kind() != Value::Qform || !index_in(i, get<QForm>(qv))) {
        vm.push(Nil{});
        return;
    }
    const QForm& q = get<QForm>(qv);
    Value element = q.at(static_cast<uint64_t>(i));
    // An element that has no environment of its own is given the Q-form's environment.
    attach_env_if_missing(element, q.env);
    vm.push(std::move(element));
}

void w_qset(VM& vm) {
    Value iv = vm.pop();
    int64_t i = expect_int(iv, "qset");
    Value qv = vm.pop();
    Value x = vm.pop();
    // On failure both the Q-form and the new value are dropped and nil is pushed, the same result
    // as a failed qget.
    if (qv.kind() != Value::Qform || !index_in(i, get<QForm>(std::as_const(qv)))) {
        vm.push(Nil{});
        return;
    }
    QForm q = take_qform(qv, "qset");
    vm.push(rebox(std::move(qv), qform_set(std::move(q), static_cast<uint64_t>(i), std::move(x))));
}

void w_slice(VM& vm) {
    Value ev = vm.pop();
    int64_t end = expect_int(ev, "slice");
    Value sv = vm.pop();
    int64_t start = expect_int(sv, "slice");
    Value seq = vm.pop();
    if (seq.kind() == Value::Qform) {
        vm.push(get<QForm>(seq).slice(start, end));
        return;
    }
    if (seq.kind() == Value::String) {
        // Here start and end go to utf8_substr, while uncons, s2q and q2s work on bytes.
        vm.push(utf8_substr(get<std::string>(seq), start, end));
        return;
    }
    throw VeskError("slice expects Q-form or string");
}

void w_slen(VM& vm) {
    const Value x = vm.pop();
    vm.push(x.kind() == Value::String ? utf8_length(get<std::string>(x)) : int64_t{0});
}

void w_chr(VM& vm) {
    Value nv = vm.pop();
    int64_t n = expect_int(nv, "chr");
    // The unsigned cast turns any negative n into a huge value, so this one test rejects negatives
    // as well as values above 0x10FFFF: -1 becomes 2^64 - 1.
    if (static_cast<uint64_t>(n) > 0x10FFFF)
        throw VeskError("chr codepoint out of Unicode range: " + std::to_string(n));
    vm.push(encode_utf8(static_cast<uint32_t>(n)));
}

void w_asc(VM& vm) {
    Value sv = vm.pop();
    // Unlike uncons, this decodes a whole UTF-8 character: "é" gives 233 where uncons gives 195.
    auto cp = utf8_first_codepoint(expect_string(sv, "asc"));
    if (!cp) throw VeskError("asc on empty string");
    vm.push(int64_t{*cp});
}

void w_s2q(VM& vm) {
    Value x = vm.pop();
    if (x.kind() == Value::Qform) {
        vm.push(std::move(x));
        return;
    }
    if (x.kind() != Value::String) throw VeskError("s2q expects string or Q-form");
    vm.push(string_bytes(get<std::string>(std::as_const(x))));
}

void w_q2s(VM& vm) {
    Value qv = vm.pop();
    const QForm& q = expect_qform(qv, "q2s");
    // When byte_data gives a pointer, the bytes are copied in one step; otherwise each element is
    // checked as an integer.
    if (const uint8_t* b = q.byte_data()) {
        vm.push(std::string(reinterpret_cast<const char*>(b), q.length));
        return;
    }
    std::string out;
    out.reserve(q.length);
    // Only the low 8 bits of each integer are kept: 256 gives byte 0 and -1 gives 255. A
    // non-integer element throws before anything is pushed.
    for (const Value& e : q) out += static_cast<char>(static_cast<uint64_t>(expect_int(e, "q2s")) & 0xFF);
    vm.push(std::move(out));
}

void w_sfind(VM& vm) {
    Value nv = vm.pop();
    const std::string& needle = expect_string(nv, "sfind");
    Value hv = vm.pop();
    const std::string& hay = expect_string(hv, "sfind");
    vm.push(utf8_find(hay, needle));
}

void w_split(VM& vm) {
    Value sepv = vm.pop();
    const std::string& sep = expect_string(sepv, "split");
    Value sv = vm.pop();
    const std::string& s = expect_string(sv, "split");
    ValueVector parts;
    // An empty separator needs its own branch, because s.find would match it at pos on every pass
    // and pos would never advance; instead "ab" splits into "a" and "b".
    if (!sep.empty()) {
        parts = split_fields(s, sep);
    } else {
        std::vector<std::string> chars = utf8_split_chars(s);
        parts.reserve(chars.size());
        for (std::string& c : chars) parts.emplace_back(std::move(c));
    }
    vm.push(QForm::from_vector(std::move(parts)));
}

void w_join(VM& vm) {
    Value sepv = vm.pop();
    const std::string& sep = expect_string(sepv, "join");
    Value qv = vm.pop();
    // Non-string elements are written with tostr_value: a Q-form holding 1 and "a", joined with
    // "-", gives "1-a".
    QForm q = take_qform(qv, "join");
    std::string out;
    bool first = true;
    for (const Value& e : q) {
        if (!first) out += sep;
        first = false;
        // A string's display form is its bytes: append them without a copy.
        if (e.kind() == Value::String)
            out += get<std::string>(e);
        else
            out += tostr_value(e);
    }
    vm.push(std::move(out));
}

void w_mnew(VM& vm) { vm.push(make_empty_map()); }

void w_mget(VM& vm) {
    Value kv = vm.pop();
    const std::string& key = expect_string(kv, "mget");
    const Value mv = vm.pop();
    vm.push(map_get(expect_map(mv, "mget"), key));
}

void w_mset(VM& vm) {
    Value kv = vm.pop();
    // The key is moved out because the map keeps it; mget, mdel and mhas only read their key, so
    // they borrow it. The value lies below the map, which lies below the key.
    std::string key = take_string(kv, "mset");
    Value mv = vm.pop();
    MapPtr m = take_map(mv, "mset");
    Value v = vm.pop();
    vm.push(rebox(std::move(mv), map_set(std::move(m), std::move(key), std::move(v))));
}

void w_mdel(VM& vm) {
    Value kv = vm.pop();
    const std::string& key = expect_string(kv, "mdel");
    Value mv = vm.pop();
    MapPtr m = take_map(mv, "mdel");
    vm.push(rebox(std::move(mv), map_delete(std::move(m), key)));
}

void w_mhas(VM& vm) {
    Value kv = vm.pop();
    const std::string& key = expect_string(kv, "mhas");
    const Value mv = vm.pop();
    vm.push(int64_t{map_has(expect_map(mv, "mhas"), key)});
}

void w_mkeys(VM& vm) {
    const Value mv = vm.pop();
    vm.push(map_keys_qform(expect_map(mv, "mkeys")));
}

void w_mlen(VM& vm) {
    const Value mv = vm.pop();
    const MapPtr& m = expect_map(mv, "mlen");
    // m may be a null MapPtr, and it then counts as an empty map.
    vm.push(static_cast<int64_t>(m ? m->size() : 0));
}

}  // namespace vesk
