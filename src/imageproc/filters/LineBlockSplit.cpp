#include "imageproc/filters/LineBlockSplit.h"

namespace ox {

ParallelExecutionHelper& ParallelExecutionHelper::Instance() {
    // Created on first use, also by two threads at once, and never destroyed: filters may still run at exit.
    static ParallelExecutionHelper* const instance = new ParallelExecutionHelper;
    return *instance;
}

}  // namespace ox
