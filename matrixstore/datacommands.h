#pragma once

#include "matrixstore/matrixstore.h"

// The words of MatrixStore::matrixCommand beyond the store-management ones: constructors,
// queries, data types, reductions, differences and running integrals, and "=". False when
// the word is none of them.
bool runDataCommand(MatrixStore& store, const QString& command, const QVariant& value,
                    const QString& text, QVariant* reply, MatrixStore::CommandResult& result);
