// The tail of every chain. It sees to it that the image lies in memory that the application may have,
// describes it and reports the request as finished. Runs on the thread of the link before it.
#pragma once

#include "driverbase/FuncObj.h"

namespace ox {

class CImageLayout2D;

class CBufferFunc final : public CFuncObj {
public:
    using CFuncObj::CFuncObj;

    int Execute(CProcHead* request) override;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }

    // The layout into which the image has to be copied, with its buffer installed; null when it can stay.
    CImageLayout2D* installCopyTarget(CProcHead& request) const;
};

}  // namespace ox
