#include "functions/families.h"
#include "functions/functioncall.h"

#include "engine/evalstate.h"

#include <iterator>

namespace numberbase {

void evaluate(FunctionCall& call, int code)
{
    // The value stays as it is; the worksheet writes it in the notation of the result type.
    static constexpr int kResultTypes[] = {ResultType::Roman, ResultType::Binary, ResultType::Octal,
                                           ResultType::Hexadecimal, ResultType::Decimal};
    static_assert(std::size(kResultTypes) == TextToNumber + 1);
    call.push(call.lastNumber());
    call.state().resultType = kResultTypes[code];
}

} // namespace numberbase
