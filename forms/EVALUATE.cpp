// The formula evaluator.  Every stage rewrites the working text, replacing
// each piece it evaluates by the number text of its value, so that later
// stages see plain numbers.  Text in double quotes is data (the texts that
// comparisons compare): the stages after the constants leave it alone.
#include "EVALUATE.h"

#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "TEXTLIB.h"
#include "TIMING.h"

namespace {

constexpr size_t npos = std::string::npos;
// Nested parentheses deeper than this fail rather than exhaust the stack.
constexpr int kMaxNesting = 200;
// No stage of a formula of sane length needs anywhere near this many steps;
// the bound keeps a pathological text from looping.
constexpr int kMaxSteps = 100000;
// The single-precision value of pi / 2 used by the inverse functions.
constexpr double kHalfPi = 1.5707963705062866;

bool gTodayTaken = false;
std::string gTodayText;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Position of the first occurrence of pattern at or after from that lies
// outside double quotes.
size_t FindOutside(const std::string& f, std::string_view pattern, size_t from = 0) {
    bool inside = false;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] == '"') {
            inside = !inside;
            continue;
        }
        if (!inside && i >= from && f.compare(i, pattern.size(), pattern) == 0) return i;
    }
    return npos;
}

bool IsNumberText(const std::string& text, double& value) {
    value = TextValue(text);
    std::string canonical = FormulaNumberText(value);
    return text == canonical || text == "+" + canonical;
}

// Start of the number that ends just before position op.
size_t LeftStart(const std::string& f, size_t op) {
    size_t start = op;
    bool seenExponent = false;
    size_t j = op;  // the candidate character is f[j - 1]
    while (j > 0) {
        char c = f[j - 1];
        if (IsDigit(c) || c == '.') {
            start = --j;
            continue;
        }
        if (c == 'D' || c == 'E') {
            // An exponent letter belongs to the number only right after its
            // digits, so the D of AND or MOD never joins an operand.
            if (seenExponent || j < 2 || !(IsDigit(f[j - 2]) || f[j - 2] == '.')) break;
            seenExponent = true;
            start = --j;
            continue;
        }
        if (c == '+' || c == '-') {
            if (j == 1) {
                start = 0;
                break;
            }
            char before = f[j - 2];
            if (IsDigit(before) || before == '.') break;  // an operator of its own
            if ((before == 'D' || before == 'E') && !seenExponent && j >= 3 &&
                (IsDigit(f[j - 3]) || f[j - 3] == '.')) {
                start = --j;  // the sign of an exponent
                continue;
            }
            start = j - 1;  // the number's own sign
            break;
        }
        break;
    }
    return start;
}

// Value of the number that starts at from; end receives the position after
// it.
double RightOperand(const std::string& f, size_t from, size_t& end) {
    std::string rest = f.substr(from < f.size() ? from : f.size());
    double value = TextValue(rest);
    if (rest == FormulaNumberText(value)) {
        end = f.size();
        return value;
    }
    size_t p = from;
    if (p < f.size() && ((f[p] == '+' && value > 0) || (f[p] == '-' && value < 0))) ++p;
    bool point = false, exponent = false;
    while (p < f.size()) {
        char c = f[p];
        if (IsDigit(c)) {
            ++p;
        } else if (c == '.' && !point && !exponent) {
            point = true;
            ++p;
        } else if ((c == 'D' || c == 'E') && !exponent) {
            exponent = true;
            ++p;
            if (p < f.size() && (f[p] == '+' || f[p] == '-')) ++p;
        } else {
            break;
        }
    }
    end = p;
    return value;
}

void Replace(std::string& f, size_t start, size_t end, double value) {
    f = f.substr(0, start) + FormulaNumberText(value) + f.substr(end);
}

bool ToLong(double v, long long& out) {
    double r = std::nearbyint(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return false;
    out = static_cast<long long>(r);
    return true;
}

double Sgn(double x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

bool Divide(double a, double b, double& out) {
    if (b == 0) return false;
    out = a / b;
    return true;
}

// The functions, in the order in which their names are looked for: a longer
// name always comes before the shorter names it contains.
enum Fn {
    ArcSinh, ArcCosh, ArcTanh, ArcSech, ArcCsch, ArcCoth, ArcSin, ArcCos, ArcSec, ArcCsc,
    ArcCot, Sinh, Tanh, Sech, Csch, Coth, Sec, Csc, Cot, Sin, Cos, Tan, Atn, Log, Exp, Sqr,
    Clg, Abs, Not
};
struct Function {
    const char* name;
    Fn fn;
};
constexpr Function kFunctions[] = {
    {"ARCSINH", ArcSinh}, {"ARCCOSH", ArcCosh}, {"ARCTANH", ArcTanh}, {"ARCSECH", ArcSech},
    {"ARCCSCH", ArcCsch}, {"ARCCOTH", ArcCoth}, {"ARCSIN", ArcSin},   {"ARCCOS", ArcCos},
    {"ARCSEC", ArcSec},   {"ARCCSC", ArcCsc},   {"ARCCOT", ArcCot},   {"SINH", Sinh},
    {"TANH", Tanh},       {"SECH", Sech},       {"CSCH", Csch},       {"COTH", Coth},
    {"SEC", Sec},         {"CSC", Csc},         {"COT", Cot},         {"SIN", Sin},
    {"COS", Cos},         {"TAN", Tan},         {"ATN", Atn},         {"LOG", Log},
    {"EXP", Exp},         {"SQR", Sqr},         {"CLG", Clg},         {"ABS", Abs},
    {"NOT", Not},
};

// The function's value; false outside its domain (a division by zero, the
// root or logarithm of a number it is not defined for, or no finite result).
bool Apply(Fn fn, double x, double& out) {
    double q = 0;
    switch (fn) {
        case ArcSinh: out = std::log(x + std::sqrt(x * x + 1)); break;
        case ArcCosh: out = std::log(x + std::sqrt(x * x - 1)); break;
        case ArcTanh:
            if (!Divide(1 + x, 1 - x, q)) return false;
            out = std::log(q) / 2;
            break;
        case ArcSech:
            if (!Divide(std::sqrt(1 - x * x) + 1, x, q)) return false;
            out = std::log(q);
            break;
        case ArcCsch:
            if (!Divide(Sgn(x) * std::sqrt(x * x + 1) + 1, x, q)) return false;
            out = std::log(q);
            break;
        case ArcCoth:
            if (!Divide(x + 1, x - 1, q)) return false;
            out = std::log(q) / 2;
            break;
        case ArcSin:
            if (!Divide(x, std::sqrt(1 - x * x), q)) return false;
            out = std::atan(q);
            break;
        case ArcCos:
            if (!Divide(x, std::sqrt(1 - x * x), q)) return false;
            out = kHalfPi - std::atan(q);
            break;
        case ArcSec:
            if (!Divide(x, std::sqrt(x * x - 1), q)) return false;
            out = std::atan(q) + Sgn(Sgn(x) - 1) * kHalfPi;
            break;
        case ArcCsc:
            if (!Divide(x, std::sqrt(x * x - 1), q)) return false;
            out = std::atan(q) + Sgn(x) * kHalfPi - kHalfPi;
            break;
        case ArcCot: out = std::atan(x) + 2 * std::atan(1.0); break;
        case Sinh: out = (std::exp(x) - std::exp(-x)) / 2; break;
        case Tanh:
            if (!Divide(std::exp(x) - std::exp(-x), std::exp(x) + std::exp(-x), out)) return false;
            break;
        case Sech:
            if (!Divide(2, std::exp(x) + std::exp(-x), out)) return false;
            break;
        case Csch:
            if (!Divide(2, std::exp(x) - std::exp(-x), out)) return false;
            break;
        case Coth:
            if (!Divide(std::exp(x) + std::exp(-x), std::exp(x) - std::exp(-x), out)) return false;
            break;
        case Sec:
            if (!Divide(1, std::cos(x), out)) return false;
            break;
        case Csc:
            if (!Divide(1, std::sin(x), out)) return false;
            break;
        case Cot:
            if (!Divide(1, std::tan(x), out)) return false;
            break;
        case Sin: out = std::sin(x); break;
        case Cos: out = std::cos(x); break;
        case Tan: out = std::tan(x); break;
        case Atn: out = std::atan(x); break;
        case Log:
            if (x <= 0) return false;
            out = std::log(x);
            break;
        case Exp: out = std::exp(x); break;
        case Sqr:
            if (x < 0) return false;
            out = std::sqrt(x);
            break;
        case Clg:
            if (x <= 0) return false;
            out = std::log(x) / std::log(10.0);
            break;
        case Abs: out = std::fabs(x); break;
        case Not: {
            long long n = 0;
            if (!ToLong(x, n)) return false;
            out = static_cast<double>(-n - 1);
            break;
        }
    }
    return std::isfinite(out);
}

// Finds the leftmost of the operators that has something after it.
size_t Leftmost(const std::string& f, std::initializer_list<std::string_view> ops,
                std::string_view& found) {
    size_t best = npos;
    for (std::string_view op : ops) {
        size_t p = FindOutside(f, op);
        if (p != npos && p + op.size() < f.size() && p < best) {
            best = p;
            found = op;
        }
    }
    return best;
}

bool Evaluate(std::string& formula, double& result, int depth);

bool Stages(std::string f, double& result, int depth) {
    result = 0;
    // Parentheses, from the left; each inside becomes the number of its value.
    int opens = 0, closes = 0;
    bool inside = false;
    for (char c : f) {
        if (c == '"') inside = !inside;
        else if (!inside && c == '(') ++opens;
        else if (!inside && c == ')') ++closes;
    }
    if (opens != closes || (!f.empty() && f[0] == '%')) return false;
    size_t from = 0;
    for (int step = 0;; ++step) {
        if (step > kMaxSteps) return false;
        size_t open = FindOutside(f, "(", from);
        if (open == npos) break;
        size_t close = npos;
        int level = 0;
        inside = false;
        for (size_t i = open; i < f.size(); ++i) {
            char c = f[i];
            if (c == '"') inside = !inside;
            if (inside) continue;
            if (c == '(') ++level;
            if (c == ')' && --level == 0) {
                close = i;
                break;
            }
        }
        if (close == npos) return false;
        std::string inner = f.substr(open + 1, close - open - 1);
        double value = 0;
        if (!IsNumberText(inner, value) && !Evaluate(inner, value, depth + 1)) return false;
        std::string number = FormulaNumberText(value);
        f = f.substr(0, open) + number + f.substr(close + 1);
        from = open + number.size();
    }

    double value = 0;
    if (IsNumberText(f, value)) {
        result = value;
        return true;
    }

    // Functions, each applied to the number after its name.
    for (const Function& fn : kFunctions) {
        std::string_view name = fn.name;
        for (int step = 0;; ++step) {
            if (step > kMaxSteps) return false;
            size_t p = FindOutside(f, name);
            if (p == npos) break;
            size_t end = 0;
            double x = RightOperand(f, p + name.size(), end);
            double y = 0;
            if (!Apply(fn.fn, x, y)) return false;
            Replace(f, p, end, y);
        }
    }

    // Factorials of the one to four digits before each "!".
    for (int step = 0;; ++step) {
        if (step > kMaxSteps) return false;
        size_t p = FindOutside(f, "!");
        if (p == npos) break;
        size_t j = p;
        while (j > 0 && IsDigit(f[j - 1])) --j;
        size_t digits = p - j;
        if (digits == 0 || digits > 4) return false;
        int n = std::stoi(f.substr(j, digits));
        if (n > 170) return false;
        Replace(f, j, p + 1, Factorial(n));
    }

    // Sign pairs.
    bool changed = false;
    for (auto [pair, single] : {std::pair<const char*, const char*>{"++", "+"},
                                {"--", "+"}, {"-+", "-"}}) {
        for (size_t p; (p = FindOutside(f, pair)) != npos;) {
            f.replace(p, 2, single);
            changed = true;
        }
    }
    if (changed) RemoveBlanks(f);

    // Powers, from the left.
    for (int step = 0;; ++step) {
        if (step > kMaxSteps) return false;
        size_t p = FindOutside(f, "^");
        if (p == npos) break;
        if (p == 0) return false;
        size_t start = LeftStart(f, p);
        double a = TextValue(f.substr(start, p - start));
        size_t end = 0;
        double b = RightOperand(f, p + 1, end);
        double y = std::pow(a, b);
        if (!std::isfinite(y)) return false;
        Replace(f, start, end, y);
    }

    // Multiplicative operators.
    for (int step = 0;; ++step) {
        if (step > kMaxSteps) return false;
        std::string_view op;
        size_t p = Leftmost(f, {"*", "/", "\\", "MOD"}, op);
        if (p == npos) break;
        if (p == 0) return false;
        size_t start = LeftStart(f, p);
        double a = TextValue(f.substr(start, p - start));
        size_t end = 0;
        double b = RightOperand(f, p + op.size(), end);
        double y = 0;
        if (op == "*") {
            y = a * b;
        } else if (op == "/") {
            if (!Divide(a, b, y)) return false;
        } else {
            long long x = 0, z = 0;
            if (!ToLong(a, x) || !ToLong(b, z) || z == 0) return false;
            y = static_cast<double>(op == "MOD" ? x % z : x / z);
            if (!ToLong(y, x)) return false;  // the one quotient that overflows
        }
        if (!std::isfinite(y)) return false;
        Replace(f, start, end, y);
    }

    // Additive operators.
    for (int step = 0;; ++step) {
        if (step > kMaxSteps) return false;
        if (!f.empty() && f[0] == '-' && IsNumberText(f, value)) {
            result = value;
            return true;
        }
        size_t plus = npos, minus = npos;
        inside = false;
        for (size_t i = 0; i + 1 < f.size(); ++i) {
            char c = f[i];
            if (c == '"') inside = !inside;
            if (inside || i == 0) continue;
            char before = f[i - 1];
            if (c == '+' && plus == npos && before != 'D' && before != 'E') plus = i;
            if (c == '-' && minus == npos && IsDigit(before)) minus = i;
        }
        size_t p = plus < minus ? plus : minus;
        if (p == npos) break;
        size_t start = LeftStart(f, p);
        double a = TextValue(f.substr(start, p - start));
        size_t end = 0;
        double b = RightOperand(f, p + 1, end);
        double y = f[p] == '+' ? a + b : a - b;
        if (!std::isfinite(y)) return false;
        Replace(f, start, end, y);
    }

    // Comparisons of numbers, or of quoted texts.
    for (int step = 0;; ++step) {
        if (step > kMaxSteps) return false;
        std::string_view op;
        size_t p = Leftmost(f, {"=", ">", "<"}, op);
        if (p == npos) break;
        if (p == 0) return false;
        int order = 0;
        size_t start = 0, end = 0;
        if (f[p - 1] == '"') {
            size_t leftQuote = p >= 2 ? f.rfind('"', p - 2) : npos;
            start = leftQuote == npos ? 0 : leftQuote;
            std::string left = f.substr(leftQuote == npos ? 0 : leftQuote + 1,
                                        p - 1 - (leftQuote == npos ? 0 : leftQuote + 1));
            std::string right;
            size_t q1 = f.find('"', p + 1);
            if (q1 == npos) {
                right = f.substr(p + 1);
                end = f.size();
            } else {
                size_t q2 = f.find('"', q1 + 1);
                right = f.substr(q1 + 1, q2 == npos ? npos : q2 - q1 - 1);
                end = q2 == npos ? f.size() : q2 + 1;
            }
            order = left.compare(right);
        } else {
            start = LeftStart(f, p);
            double a = TextValue(f.substr(start, p - start));
            double b = RightOperand(f, p + 1, end);
            order = a < b ? -1 : (a > b ? 1 : 0);
        }
        bool truth = op == "=" ? order == 0 : (op == ">" ? order > 0 : order < 0);
        Replace(f, start, end, truth ? -1 : 0);
    }

    // AND, then OR, bit by bit on 32-bit integers.
    for (std::string_view op : {std::string_view("AND"), std::string_view("OR")}) {
        for (int step = 0;; ++step) {
            if (step > kMaxSteps) return false;
            size_t p = FindOutside(f, op);
            if (p == npos) break;
            size_t start = LeftStart(f, p);
            double a = TextValue(f.substr(start, p - start));
            size_t end = 0;
            double b = RightOperand(f, p + op.size(), end);
            long long x = 0, z = 0;
            if (!ToLong(a, x) || !ToLong(b, z)) return false;
            int32_t xi = static_cast<int32_t>(x), zi = static_cast<int32_t>(z);
            Replace(f, start, end, op == "AND" ? (xi & zi) : (xi | zi));
        }
    }

    result = TextValue(f);
    return std::isfinite(result);
}

bool Evaluate(std::string& formula, double& result, int depth) {
    result = 0;
    if (depth > kMaxNesting) {
        formula = "%" + formula;
        return false;
    }
    std::string f = formula;
    RemoveBlanks(f);
    // A parenthesised part is a formula of its own and gets its constants
    // too: the outer text may have stopped substituting a name at a quoted
    // text that comes before the parentheses.
    if (!gTodayTaken) {
        gTodayTaken = true;
        gTodayText = FormulaNumberText(DateToDays(DateText()));
    }
    const std::pair<const char*, const std::string*> constants[] = {
        {"PI", nullptr}, {"e", nullptr}, {"@TODAY", &gTodayText}};
    static const std::string pi = "3.14159265358979323846";
    static const std::string e = "2.71828182845904523536";
    for (auto [name, text] : constants) {
        const std::string& value =
            text != nullptr ? *text : (std::string_view(name) == "PI" ? pi : e);
        std::string_view n = name;
        for (int step = 0; step < kMaxSteps; ++step) {
            size_t p = f.find(n);
            if (p == npos) break;
            size_t quotes = 0;
            for (size_t i = 0; i < p; ++i) quotes += f[i] == '"';
            if (quotes % 2 == 1) break;  // inside a quoted text: left alone
            f.replace(p, n.size(), value);
        }
    }
    UpperCase(f);
    if (!Stages(f, result, depth)) {
        result = 0;
        formula = "%" + formula;
        return false;
    }
    return true;
}

}  // namespace

std::string FormulaNumberText(double value) {
    std::string text = NumberText(value);
    if (!text.empty() && text[0] == ' ') text.erase(0, 1);
    return text;
}

void EvaluateFormula(std::string& formula, double& result) { Evaluate(formula, result, 0); }
