/*
 * Multiplies dense matrices that are reached through tables of row pointers. MultiplyMatrices
 * clears the result and passes the full ranges to MultiplyMatricesRecursive, which gives small
 * ranges to the plain triple loop and builds larger ones from seven products of half the size
 * instead of eight. Views share the elements of A, B and C, while sums and partial products live
 * in temporaries that are freed when their level returns. The target has to hold zeros on entry.
 */
#include "imageproc/filters/MatrixProduct.h"

#include <memory>
#include <vector>

namespace ox {

namespace {

// Below this many multiply-adds the plain loop is quicker than the split.
constexpr int kPlainLoopLimit = 1024;

// Rows of another matrix, from a row and a column on; owns no elements.
template <class Element>
std::vector<Element*> SubMatrixView(int rows, Element* const* source, int firstRow, int firstCol) {
    std::vector<Element*> view(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        // Only the pointers are new, so a write through a view of C lands in C itself, and a view
        // is valid no longer than the elements it points to.
        view[static_cast<std::size_t>(i)] = source[firstRow + i] + firstCol;
    }
    return view;
}

// A matrix of zeros that frees itself.
struct Temporary {
    // The seven products need the zeros, as the plain loop at the bottom of the recursion adds to
    // what it finds.
    Temporary(int rows, int cols) : matrix(AllocMatrix2D(rows, cols)) {
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < cols; ++j) {
                matrix[i][j] = 0.0;
            }
        }
    }
    // A copy would hold the same table, and the elements would be freed twice.
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary() { FreeMatrix2D(matrix); }

    Matrix2D matrix;
};

void AddMatrices(Matrix2D out, int rows, int cols, ConstMatrix2D x, ConstMatrix2D y) {
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            out[i][j] = x[i][j] + y[i][j];
        }
    }
}

void SubtractMatrices(Matrix2D out, int rows, int cols, ConstMatrix2D x, ConstMatrix2D y) {
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            out[i][j] = x[i][j] - y[i][j];
        }
    }
}

}  // namespace

// Makes two allocations, the row table and one block of elements; should the second fail,
// unique_ptr frees the first. No rows give null, which FreeMatrix2D accepts.
Matrix2D AllocMatrix2D(int rows, int cols) {
    if (rows < 1) {
        return nullptr;
    }
    auto pointers = std::make_unique<double*[]>(static_cast<std::size_t>(rows));
    auto elements = std::make_unique<double[]>(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    for (int i = 0; i < rows; ++i) {
        pointers[static_cast<std::size_t>(i)] = elements.get() + static_cast<std::size_t>(i) * cols;
    }
    // The block is reached again through the first row pointer.
    elements.release();
    return pointers.release();
}

// The elements go first, as their address is found through the table. Row pointer 0 must therefore
// still be the one AllocMatrix2D stored, so rows cannot be swapped by exchanging pointers.
void FreeMatrix2D(Matrix2D matrix) {
    if (matrix == nullptr) {
        return;
    }
    std::unique_ptr<double[]>(matrix[0]).reset();
    std::unique_ptr<double*[]>(matrix).reset();
}

// C must not share elements with A or B, since it is cleared before they are read.
void MultiplyMatrices(int rows, int cols, int inner, ConstMatrix2D a, ConstMatrix2D b, Matrix2D c) {
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            c[i][j] = 0.0;
        }
    }
    MultiplyMatricesRecursive(0, rows, 0, cols, 0, inner, a, b, c);
}

void MultiplyAccumulateBlock(int rowFrom, int rowTo, int colFrom, int colTo, int innerFrom, int innerTo,
                             ConstMatrix2D a, ConstMatrix2D b, Matrix2D c) {
    for (int i = rowFrom; i < rowTo; ++i) {
        for (int j = colFrom; j < colTo; ++j) {
            for (int k = innerFrom; k < innerTo; ++k) {
                c[i][j] += a[i][k] * b[k][j];
            }
        }
    }
}

void MultiplyMatricesRecursive(int rowFrom, int rowTo, int colFrom, int colTo, int innerFrom, int innerTo,
                               ConstMatrix2D a, ConstMatrix2D b, Matrix2D c) {
    const int n = rowTo - rowFrom;
    const int m = colTo - colFrom;
    const int p = innerTo - innerFrom;
    // Widened before multiplying: 2000 x 2000 x 2000 is 8e9, more than a 32-bit int holds. 10 x 10
    // x 10 gives 1000 and takes the plain loop; 11 x 11 x 11 gives 1331 and is split into halves
    // of 5.
    if (static_cast<long long>(n) * m * p < kPlainLoopLimit) {
        MultiplyAccumulateBlock(rowFrom, rowTo, colFrom, colTo, innerFrom, innerTo, a, b, c);
        return;
    }
    const int hr = n / 2;
    const int hc = m / 2;
    const int hk = p / 2;
    // Quadrants of the ranges; an odd last row, column or inner index is left out of the halves.
    auto a11 = SubMatrixView(hr, a, rowFrom, innerFrom), a12 = SubMatrixView(hr, a, rowFrom, innerFrom + hk);
    auto a21 = SubMatrixView(hr, a, rowFrom + hr, innerFrom), a22 = SubMatrixView(hr, a, rowFrom + hr, innerFrom + hk);
    auto b11 = SubMatrixView(hk, b, innerFrom, colFrom), b12 = SubMatrixView(hk, b, innerFrom, colFrom + hc);
    auto b21 = SubMatrixView(hk, b, innerFrom + hk, colFrom), b22 = SubMatrixView(hk, b, innerFrom + hk, colFrom + hc);
    auto c11 = SubMatrixView(hr, c, rowFrom, colFrom), c12 = SubMatrixView(hr, c, rowFrom, colFrom + hc);
    auto c21 = SubMatrixView(hr, c, rowFrom + hr, colFrom), c22 = SubMatrixView(hr, c, rowFrom + hr, colFrom + hc);

    const Temporary aSum1(hr, hk), aSum2(hr, hk), aSum3(hr, hk), aDiff1(hr, hk), aDiff2(hr, hk);
    const Temporary bSum1(hk, hc), bSum2(hk, hc), bSum3(hk, hc), bDiff1(hk, hc), bDiff2(hk, hc);
    AddMatrices(aSum1.matrix, hr, hk, a11.data(), a22.data());
    AddMatrices(aSum2.matrix, hr, hk, a21.data(), a22.data());
    AddMatrices(aSum3.matrix, hr, hk, a11.data(), a12.data());
    SubtractMatrices(aDiff1.matrix, hr, hk, a21.data(), a11.data());
    SubtractMatrices(aDiff2.matrix, hr, hk, a12.data(), a22.data());
    AddMatrices(bSum1.matrix, hk, hc, b11.data(), b22.data());
    AddMatrices(bSum2.matrix, hk, hc, b11.data(), b12.data());
    AddMatrices(bSum3.matrix, hk, hc, b21.data(), b22.data());
    SubtractMatrices(bDiff1.matrix, hk, hc, b12.data(), b22.data());
    SubtractMatrices(bDiff2.matrix, hk, hc, b21.data(), b11.data());

    const Temporary m1(hr, hc), m2(hr, hc), m3(hr, hc), m4(hr, hc), m5(hr, hc), m6(hr, hc), m7(hr, hc);
    const auto product = [&](ConstMatrix2D left, ConstMatrix2D right, const Temporary& into) {
        MultiplyMatricesRecursive(0, hr, 0, hc, 0, hk, left, right, into.matrix);
    };
    product(aSum1.matrix, bSum1.matrix, m1);
    product(aSum2.matrix, b11.data(), m2);
    product(a11.data(), bDiff1.matrix, m3);
    product(a22.data(), bDiff2.matrix, m4);
    product(aSum3.matrix, b22.data(), m5);
    product(aDiff1.matrix, bSum2.matrix, m6);
    product(aDiff2.matrix, bSum3.matrix, m7);

    // The quadrants are assigned, not added to. For example, m3 + m5 is a11 (b12 - b22) + (a11 +
    // a12) b22, which leaves a11 b12 + a12 b22, the upper right quadrant of the product.
    for (int i = 0; i < hr; ++i) {
        for (int j = 0; j < hc; ++j) {
            c11[i][j] = m1.matrix[i][j] + m4.matrix[i][j] - m5.matrix[i][j] + m7.matrix[i][j];
            c12[i][j] = m3.matrix[i][j] + m5.matrix[i][j];
            c21[i][j] = m2.matrix[i][j] + m4.matrix[i][j];
            c22[i][j] = m1.matrix[i][j] - m2.matrix[i][j] + m3.matrix[i][j] + m6.matrix[i][j];
        }
    }
    // What the halves leave out of an odd size: the last inner index, the last row and the last column.
    const int evenRows = rowFrom + 2 * hr;
    const int evenCols = colFrom + 2 * hc;
    // These calls add, so they must follow the assignment of the quadrants. Their ranges do not
    // overlap: for 11 x 11 x 11 they make 100, 121 and 110 multiply-adds, which complete the 10 x
    // 10 x 10 covered by the halves to 1331.
    MultiplyAccumulateBlock(rowFrom, evenRows, colFrom, evenCols, innerFrom + 2 * hk, innerTo, a, b, c);
    MultiplyAccumulateBlock(evenRows, rowTo, colFrom, colTo, innerFrom, innerTo, a, b, c);
    MultiplyAccumulateBlock(rowFrom, evenRows, evenCols, colTo, innerFrom, innerTo, a, b, c);
}

}  // namespace ox
