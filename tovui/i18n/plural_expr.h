// The C-like expression of a catalogue's Plural-Forms header
// ("n != 1", "n%10==1 && n%100!=11 ? 0 : ..."), compiled once, evaluated per lookup.
#ifndef TOVUI_I18N_PLURAL_EXPR_H
#define TOVUI_I18N_PLURAL_EXPR_H

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tovui {

class PluralExpr {
public:
    // nullopt on any syntax error (callers then use n != 1).
    static std::optional<PluralExpr> parse(std::string_view text);
    // The expression "n != 1".
    static PluralExpr germanic();
    unsigned long eval(unsigned long n) const;

    struct Node {
        enum Op : uint8_t { Num, Var, Not, Mul, Div, Mod, Add, Sub, Lt, Gt, Le, Ge, Eq, Ne, And, Or, Cond } op;
        unsigned long value;
        int a, b, c;  // child node indices
    };

private:
    unsigned long eval_node(int i, unsigned long n) const;
    std::vector<Node> nodes_;
    int root_ = -1;
    friend class PluralParser;
};

// "Plural-Forms: nplurals=N; plural=EXPR;" out of a catalogue header; false when absent or malformed.
bool parse_plural_forms(std::string_view header, int& nplurals, PluralExpr& expr);

}  // namespace tovui

#endif
