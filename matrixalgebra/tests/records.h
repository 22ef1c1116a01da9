#pragma once

#include "matrixstore/matrixstore.h"

#include <vector>

using Columns = std::vector<std::vector<double>>;

// A record from its columns.
inline MatrixField recordOf(const Columns& columns)
{
    MatrixField m;
    for (const auto& values : columns)
        m.columns.push_back(FieldColumn{QString(), values});
    return m;
}

// The values of a record, column by column.
inline Columns columnsOf(const MatrixField& m)
{
    Columns values;
    for (const FieldColumn& c : m.columns)
        values.push_back(c.values);
    return values;
}
