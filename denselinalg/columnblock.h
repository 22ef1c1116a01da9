#pragma once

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
          values_(static_cast<Element*>(::operator new[](
              std::size_t(rows) * std::size_t(cols) * sizeof(Element), kAlignment)))
    {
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

} // namespace denseroutines
