#pragma once

#include "platform/core/memorypages.h"

#include <cmath>
#include <complex>
#include <cstddef>
#include <memory>
#include <new>

namespace denseroutines {

// A matrix as one block of values, column after column: the order in which the records keep
// their cells and LAPACK takes them, so that a record goes to the dense routines and comes back
// without a pass through rows. Element is double or std::complex<double>.
template <typename Element>
class ColumnBlock {
public:
    ColumnBlock() = default;
    ColumnBlock(int rows, int cols)
        : rows_(rows), cols_(cols),
          values_(static_cast<Element*>(::operator new[](bytes(rows, cols), kAlignment)))
    {
        // A large block is mapped in one call before it is written, not page by page.
        if (bytes(rows, cols) >= memorypages::kPrepareBytes)
            memorypages::prepareForWriting(values_.get(), bytes(rows, cols));
    }

    int rows() const { return rows_; }
    int cols() const { return cols_; }
    Element* data() { return values_.get(); }
    const Element* data() const { return values_.get(); }
    Element* column(int c) { return values_.get() + std::size_t(c) * std::size_t(rows_); }
    const Element* column(int c) const
    {
        return values_.get() + std::size_t(c) * std::size_t(rows_);
    }
    Element& operator()(int r, int c) { return column(c)[r]; }
    const Element& operator()(int r, int c) const { return column(c)[r]; }

private:
    static std::size_t bytes(int rows, int cols)
    {
        return std::size_t(rows) * std::size_t(cols) * sizeof(Element);
    }
    // The values start on a cache line, as the BLAS kernels read them best.
    static constexpr std::align_val_t kAlignment{64};
    struct Free {
        void operator()(Element* values) const { ::operator delete[](values, kAlignment); }
    };

    int rows_ = 0;
    int cols_ = 0;
    std::unique_ptr<Element[], Free> values_;
};

using RealColumns = ColumnBlock<double>;
using ComplexColumns = ColumnBlock<std::complex<double>>;

inline double modulusOf(double v) { return std::fabs(v); }
inline double modulusOf(const std::complex<double>& z) { return std::hypot(z.real(), z.imag()); }

// The sum of the moduli of a column in four running sums (so that the loop does not wait on
// one), each sum then added to rowSums when it has cells.
template <typename Element>
inline double columnSum(const Element* column, int rows, double* rowSums)
{
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        const double m0 = modulusOf(column[r]), m1 = modulusOf(column[r + 1]),
                     m2 = modulusOf(column[r + 2]), m3 = modulusOf(column[r + 3]);
        s0 += m0;
        s1 += m1;
        s2 += m2;
        s3 += m3;
        if (rowSums) {
            rowSums[r] += m0;
            rowSums[r + 1] += m1;
            rowSums[r + 2] += m2;
            rowSums[r + 3] += m3;
        }
    }
    for (; r < rows; ++r) {
        const double m = modulusOf(column[r]);
        s0 += m;
        if (rowSums) rowSums[r] += m;
    }
    return (s0 + s1) + (s2 + s3);
}

} // namespace denseroutines
