#include "imageproc/filters/LineBlockSplit.h"

namespace ox {

ParallelExecutionHelper& ParallelExecutionHelper::Instance() {
    // Created on first use, also by two threads at once. It lives in the module's own storage, so unloading the
    // module leaves nothing behind; it holds no state, so a filter still running at exit finds it usable.
    static ParallelExecutionHelper instance;
    return instance;
}

}  // namespace ox
