#pragma once

#include "math/mathfailure.h"
#include "platform/core/checked.h"

#include <boost/math/policies/error_handling.hpp>
#include <boost/math/policies/policy.hpp>

#include <cmath>
#include <stdexcept>

// Boost.Math in long double: errors throw (and are turned into the failures of the checked
// arithmetic below), a value below the range is 0, and no type is promoted.
namespace boostmath {

using Policy = boost::math::policies::policy<
    boost::math::policies::domain_error<boost::math::policies::throw_on_error>,
    boost::math::policies::pole_error<boost::math::policies::throw_on_error>,
    boost::math::policies::overflow_error<boost::math::policies::throw_on_error>,
    boost::math::policies::evaluation_error<boost::math::policies::throw_on_error>,
    boost::math::policies::underflow_error<boost::math::policies::ignore_error>,
    boost::math::policies::denorm_error<boost::math::policies::ignore_error>,
    boost::math::policies::promote_float<false>, boost::math::policies::promote_double<false>>;

} // namespace boostmath

// Calls Boost.Math: an overflow fails as an overflow, a domain error, a pole or a value that is no
// number as an invalid argument, a series that does not settle with its own text.
template <class F> long double boostCall(F f)
{
    using Kind = checked::ArithmeticError::Kind;
    long double v = 0.0L;
    try {
        v = f();
    } catch (const std::overflow_error&) {
        throw checked::ArithmeticError(Kind::Overflow);
    } catch (const boost::math::evaluation_error&) {
        throw MathFailure(MathText::SeriesDiverges);
    } catch (const std::domain_error&) {
        throw checked::ArithmeticError(Kind::InvalidArgument);
    }
    if (std::isnan(v)) throw checked::ArithmeticError(Kind::InvalidArgument);
    if (std::isinf(v)) throw checked::ArithmeticError(Kind::Overflow);
    return v;
}
