// Dense matrices of doubles as tables of row pointers, and their product. Large products are split in the manner of
// Strassen; small ones, such as the 3 x 3 colour matrices, take the plain loop. Any thread, on matrices of its own.
#pragma once

namespace ox {

using Matrix2D = double**;
// The same, read only.
using ConstMatrix2D = const double* const*;

// Rows x cols elements, not initialised; row i starts at element i x cols of one block.
Matrix2D AllocMatrix2D(int rows, int cols);
void FreeMatrix2D(Matrix2D matrix);

// C := A B, with A of rows x inner, B of inner x cols and C of rows x cols elements.
void MultiplyMatrices(int rows, int cols, int inner, ConstMatrix2D a, ConstMatrix2D b, Matrix2D c);

// Adds the product of the given ranges of A and B into C.
void MultiplyMatricesRecursive(int rowFrom, int rowTo, int colFrom, int colTo, int innerFrom, int innerTo,
                               ConstMatrix2D a, ConstMatrix2D b, Matrix2D c);
void MultiplyAccumulateBlock(int rowFrom, int rowTo, int colFrom, int colTo, int innerFrom, int innerTo,
                             ConstMatrix2D a, ConstMatrix2D b, Matrix2D c);

}  // namespace ox
