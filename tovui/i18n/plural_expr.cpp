/*
 * Compiles a Plural-Forms expression into a flat node array and evaluates it for a count.
 * PluralParser walks the text by recursive descent, one method per precedence tier, appending
 * nodes to the PluralExpr it builds and returning their indices. In those indices -1 marks an
 * absent child and -2 a failure that every caller passes upward. parse_plural_forms pulls nplurals
 * and the expression out of a catalogue header, and eval walks the tree from root_.
 */
#include "tovui/i18n/plural_expr.h"

#include <cctype>

namespace tovui {

// Recursive descent over C precedence; depth-limited so a hostile header cannot exhaust the stack.
class PluralParser {
public:
    explicit PluralParser(std::string_view s) : s_(s) {}

    // Fails unless the whole text, apart from trailing space, forms one expression.
    std::optional<PluralExpr> run() {
        int root = cond();
        skip_ws();
        if (failed_ || root < 0 || pos_ != s_.size()) return std::nullopt;
        expr_.root_ = root;
        return std::move(expr_);
    }

private:
    using Op = PluralExpr::Node::Op;
    static constexpr int kMaxDepth = 200;
    static constexpr size_t kMaxNodes = 1000;

    void skip_ws() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    bool eat(std::string_view tok) {
        skip_ws();
        if (s_.substr(pos_, tok.size()) != tok) return false;
        // "<" must not swallow the start of "<=", "!" not of "!=".
        if (tok.size() == 1 && (tok == "<" || tok == ">" || tok == "!" || tok == "=") && pos_ + 1 < s_.size() &&
            s_[pos_ + 1] == '=')
            return false;
        pos_ += tok.size();
        return true;
    }
    int node(Op op, int a = -1, int b = -1, int c = -1, unsigned long v = 0) {
        // A -2 child means a failed subparse, so the new node fails too; the node cap bounds
        // memory for long inputs.
        if (a == -2 || b == -2 || c == -2 || expr_.nodes_.size() >= kMaxNodes) return fail();
        expr_.nodes_.push_back({op, v, a, b, c});
        return static_cast<int>(expr_.nodes_.size()) - 1;
    }
    int fail() {
        failed_ = true;
        return -2;
    }

    // Raises the depth for the lifetime of one call, so every return path lowers it again.
    struct Depth {
        PluralParser& p;
        explicit Depth(PluralParser& parser) : p(parser) { ++p.depth_; }
        ~Depth() { --p.depth_; }
    };

    int cond() {
        Depth d(*this);
        if (depth_ > kMaxDepth) return fail();
        int c = binary(0);
        if (failed_) return -2;
        // Both branches are full conditionals, so "a ? b : c ? d : e" nests to the right through
        // the second cond call.
        if (!eat("?")) return c;
        int a = cond();
        if (failed_ || !eat(":")) return fail();
        int b = cond();
        return node(Op::Cond, c, a, b);
    }

    // Levels from loosest to tightest binding.
    int binary(int level) {
        struct Tok {
            std::string_view text;
            Op op;
        };
        // binary(level) parses its operands one tier tighter, and unary takes over past the last
        // tier; the loop folds to the left, so "n-1-1" is (n-1)-1.
        static const std::vector<std::vector<Tok>> levels = {
            {{"||", Op::Or}},
            {{"&&", Op::And}},
            {{"==", Op::Eq}, {"!=", Op::Ne}},
            {{"<=", Op::Le}, {">=", Op::Ge}, {"<", Op::Lt}, {">", Op::Gt}},
            {{"+", Op::Add}, {"-", Op::Sub}},
            {{"*", Op::Mul}, {"/", Op::Div}, {"%", Op::Mod}},
        };
        if (level == static_cast<int>(levels.size())) return unary();
        Depth d(*this);
        if (depth_ > kMaxDepth) return fail();
        int left = binary(level + 1);
        for (;;) {
            if (failed_) return -2;
            bool matched = false;
            for (const auto& t : levels[static_cast<size_t>(level)]) {
                if (eat(t.text)) {
                    int right = binary(level + 1);
                    left = node(t.op, left, right);
                    matched = true;
                    break;
                }
            }
            if (!matched) return left;
        }
    }

    int unary() {
        Depth d(*this);
        if (depth_ > kMaxDepth) return fail();
        // "!" binds only the following unary operand, so "!n==0" is (!n)==0.
        if (eat("!")) return node(Op::Not, unary());
        skip_ws();
        if (pos_ >= s_.size()) return fail();
        char ch = s_[pos_];
        // The single letter n is the only variable; any other letter reaches the final fail.
        if (ch == 'n') {
            ++pos_;
            return node(Op::Var);
        }
        if (std::isdigit(static_cast<unsigned char>(ch))) {
            unsigned long v = 0;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) {
                v = v * 10 + static_cast<unsigned long>(s_[pos_] - '0');
                // Literals above 32 bits fail instead of wrapping.
                if (v > 0xffffffffUL) return fail();
                ++pos_;
            }
            return node(Op::Num, -1, -1, -1, v);
        }
        if (eat("(")) {
            int inner = cond();
            if (failed_ || !eat(")")) return fail();
            // Parentheses add no node; the inner expression's index stands for them.
            return inner;
        }
        return fail();
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
    bool failed_ = false;
    PluralExpr expr_;
};

std::optional<PluralExpr> PluralExpr::parse(std::string_view text) { return PluralParser(text).run(); }

// The fixed text "n != 1" always parses, so the optional is dereferenced directly.
PluralExpr PluralExpr::germanic() { return *parse("n != 1"); }

// A PluralExpr without a root, such as a default-constructed one, behaves as n != 1.
unsigned long PluralExpr::eval(unsigned long n) const { return root_ < 0 ? (n != 1) : eval_node(root_, n); }

unsigned long PluralExpr::eval_node(int i, unsigned long n) const {
    const Node& x = nodes_[static_cast<size_t>(i)];
    auto A = [&] { return eval_node(x.a, n); };
    auto B = [&] { return eval_node(x.b, n); };
    switch (x.op) {
    case Node::Num: return x.value;
    case Node::Var: return n;
    case Node::Not: return !A();
    case Node::Mul: return A() * B();
    // Division and remainder by zero give 0; the other arithmetic is unsigned and wraps, so 0 - 1
    // is the largest unsigned long.
    case Node::Div: { unsigned long d = B(); return d ? A() / d : 0; }
    case Node::Mod: { unsigned long d = B(); return d ? A() % d : 0; }
    case Node::Add: return A() + B();
    case Node::Sub: return A() - B();
    case Node::Lt: return A() < B();
    case Node::Gt: return A() > B();
    case Node::Le: return A() <= B();
    case Node::Ge: return A() >= B();
    case Node::Eq: return A() == B();
    case Node::Ne: return A() != B();
    case Node::And: return A() && B();
    case Node::Or: return A() || B();
    // Children a, b and c hold the condition, the then-branch and the else-branch, and only the
    // chosen branch is evaluated.
    case Node::Cond: return A() ? B() : eval_node(x.c, n);
    }
    return 0;
}

bool parse_plural_forms(std::string_view header, int& nplurals, PluralExpr& expr) {
    size_t at = header.find("Plural-Forms:");
    if (at == std::string_view::npos) return false;
    std::string_view line = header.substr(at + 13);
    line = line.substr(0, line.find('\n'));
    size_t np = line.find("nplurals");
    // The search for "plural" starts past "nplurals", whose own text contains that word.
    size_t pl = line.find("plural", np == std::string_view::npos ? 0 : np + 8);
    if (np == std::string_view::npos || pl == std::string_view::npos) return false;
    std::string_view rest = line.substr(np + 8);
    size_t i = 0;
    while (i < rest.size() && (rest[i] == ' ' || rest[i] == '=')) ++i;
    int count = 0;
    size_t digits = 0;
    // At most four digits are read, so count cannot overflow before the 1 to 100 range check.
    while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])) && digits < 4) {
        count = count * 10 + (rest[i] - '0');
        ++i;
        ++digits;
    }
    if (count < 1 || count > 100) return false;
    std::string_view e = line.substr(pl + 6);
    size_t eq = e.find('=');
    if (eq == std::string_view::npos) return false;
    e = e.substr(eq + 1);
    // For " nplurals=3; plural=n%10==1 ? 0 : 2;" count is 3 and the expression text is "n%10==1 ?
    // 0 : 2".
    e = e.substr(0, e.find(';'));
    auto parsed = PluralExpr::parse(e);
    // nplurals is set even when the expression fails to parse; expr is then n != 1 and the result
    // is false.
    nplurals = count;
    expr = parsed ? std::move(*parsed) : PluralExpr::germanic();
    return parsed.has_value();
}

}  // namespace tovui
