#pragma once

#include <exception>

namespace stoppable {

// Escape or an end request stopped the evaluation. Every stop, wherever it is noticed, leaves by
// this exception (or one derived from it), so that the evaluation ends on its one cancel path.
class Stopped : public std::exception {
public:
    const char* what() const noexcept override { return "evaluation stopped"; }
};

} // namespace stoppable
