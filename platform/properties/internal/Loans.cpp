#include "platform/properties/internal/Loans.h"

#include "platform/properties/internal/Failure.h"

namespace ox::props {
namespace {

using Loans = std::vector<std::shared_ptr<const void>>;

// A plain pointer: a thread-local object with a destructor would keep the library from unloading,
// and be gone before the static destructors that still read names.
thread_local Loans* t_loans = nullptr;
thread_local unsigned t_depth = 0;

}  // namespace

void beginLoans() {
    ++t_depth;
}

void endLoans() {
    require(t_depth > 0, PropError::UnsupportedOperation);
    if (--t_depth == 0) {
        const std::unique_ptr<Loans> ended(t_loans);
        t_loans = nullptr;
    }
}

void keepForLoan(std::shared_ptr<const void> owner) {
    if (t_depth == 0) {
        return;
    }
    if (t_loans == nullptr) {
        t_loans = std::make_unique<Loans>().release();
    }
    t_loans->push_back(std::move(owner));
}

const char* lend(const Text& text) {
    if (!text) {
        return "";
    }
    keepForLoan(text);
    return text->c_str();
}

}  // namespace ox::props
