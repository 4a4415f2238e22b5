// Times expression evaluation and interpolation on typical script values;
// prints operations per second.
#include <chrono>
#include <cstdio>
#include <functional>

#include "FakeServices.h"
#include "interpreter/StringExpander.h"
#include "values/DualOperandExpression.h"
#include "values/OperatorCode.h"
#include "values/VariableReference.h"

namespace {

using namespace calvex;

ExpressionPtr I(int32_t v) { return std::make_unique<TConstant>(v); }
ExpressionPtr Dual(ExpressionPtr l, int32_t op, ExpressionPtr r) {
    return std::make_unique<TDualOperandExpression>(std::move(l), op, std::move(r));
}

// Times the given number of calls to work on a steady clock and divides that count by the elapsed
// seconds.
double OpsPerSecond(int iterations, const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < iterations; ++i) work();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    return iterations / seconds.count();
}

}  // namespace

int main() {
    test::FakeServices services;
    services.symbols.AddIntVariable(u"v", 3300, false, false);
    services.symbols.AddIntVariable(u"i", 2, false, false);
    services.symbols.AddStringVariable(u"t", u"PASS", false, false);
    services.symbols.AddIntVariable(u"a", 0, false, true)->SetIntValue(171, 2);
    // Builds an unindexed reference to the named variable.
    auto ref = [&](const char16_t* name) { return std::make_unique<TVariableReference>(services, name, nullptr); };

    // ((v * 3 + a[i]) >> 1) % 1000 >= 500 AND v != 0, then "+" with a text.
    auto indexed = std::make_unique<TVariableReference>(services, u"a", ref(u"i"));
    // With v = 3300 and a[2] = 171: 3300*3 + 171 = 10071, >> 1 gives 5035, % 1000 gives 35, so >=
    // 500 is 0, the AND is 0, and the whole tree reads as the text PASS0.
    auto arithmetic = Dual(Dual(Dual(Dual(ref(u"v"), kOpMultiply, I(3)), kOpPlus, std::move(indexed)),
                                kOpShiftRight, I(1)),
                           kOpModulo, I(1000));
    auto condition = Dual(Dual(std::move(arithmetic), kOpGreaterOrEqual, I(500)), kOpAnd,
                          Dual(ref(u"v"), kOpNotEqual, I(0)));
    auto tree = Dual(ref(u"t"), kOpPlus, std::move(condition));

    // sink is volatile and accumulates result sizes, so the timed work cannot be optimized away.
    volatile size_t sink = 0;
    const double expressions = OpsPerSecond(1'000'000, [&] { sink = sink + tree->GetStringValue(-1).size(); });
    // Mixes a :f thousandths format, an indexed :04x hex value, a plain text reference, a \t
    // escape and $OUT$, which becomes -1 because no _OUT_ is defined here.
    const std::u16string line = u"Supply #v:f# V, register #a[#i]:04x#, state #t#\\tcheck $OUT$ done";
    const double expansions = OpsPerSecond(200'000, [&] {
        std::u16string text = line;
        sink = sink + ExpandString(text, false, nullptr, services);
    });
    std::printf("expression tree (12 nodes, text result): %.0f evaluations/s\n", expressions);
    std::printf("ExpandString (log line, 3 references, 1 escape): %.0f expansions/s\n", expansions);
    // Exits with 1 when any evaluation reported an error, so timings of a failing path are not
    // taken as valid.
    return services.errors.empty() ? 0 : 1;
}
