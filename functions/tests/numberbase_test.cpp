/*
 * The conversion functions are called directly with prepared stack values, without a formula text.
 * They hand the value on as it is and set only the result type, which decides the notation;
 * complex numbers and matrices are refused with an error text.
 */
#include "functions/tests/functionsfixture.h"

namespace {

using NumberBaseTest = FunctionsTest;

TEST_F(NumberBaseTest, TheValueStaysAndTheResultTypeNamesTheNotation)
{
    const struct {
        const char* name;
        int resultType;
    } cases[] = {{"NUM2ROMAN", ResultType::Roman},  {"NUM2BIN", ResultType::Binary},
                 {"NUM2OCT", ResultType::Octal},    {"NUM2HEX", ResultType::Hexadecimal},
                 {"BIN2NUM", ResultType::Decimal},  {"OCT2NUM", ResultType::Decimal},
                 {"HEX2NUM", ResultType::Decimal},  {"ROMAN2NUM", ResultType::Decimal},
                 {"DATE2NUM", ResultType::Decimal}, {"TIME2NUM", ResultType::Decimal}};
    for (const auto& c : cases) {
        // Without this reset, the rows from OCT2NUM on would pass with the Decimal left by the row
        // before.
        state.resultType = 99;
        const StackValue v = call(c.name, {num(255)});
        EXPECT_EQ(state.evalErrorText, QString()) << c.name;
        // No digits are reinterpreted: HEX2NUM leaves 255 and does not make 597 of it.
        EXPECT_EQ(v.item, 255.0) << c.name;
        EXPECT_EQ(state.resultType, c.resultType) << c.name;
    }
}

TEST_F(NumberBaseTest, MatricesAndComplexNumbersAreRefused)
{
    for (const StackValue& v : {num(5, 1), num(5, -1)}) {
        call("NUM2BIN", {v});
        EXPECT_EQ(state.evalErrorText,
                  failure(refusal(3973, "NUM2BIN"), "NUM2BIN",
                          modParser::complexToText(v.item, v.complexPart, false)));
        EXPECT_EQ(stack.Count(), 0); // nothing pushed
    }
    const int m = namedMatrix("M", {{1, 2}}); // a 1 x 1 matrix would count as a number
    call("HEX2NUM", {mat(m, 7)}); // the matrix refusal comes first
    // The text shows a matrix by its name, a complex number by its value.
    EXPECT_EQ(state.evalErrorText,
              failure(refusal(3974, "HEX2NUM"), "HEX2NUM", "M"));
}

} // namespace
