// The filter that applies the fixed forward gamma curve of 2.2 to colour images, in place. Runs on the thread that
// delivers the image.
#pragma once

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltBase.h"

namespace ox {

class CFltGamma final : public CFltBase {
public:
    CFltGamma();

    bool HasWork() const override { return false; }

private:
    CImageLayout2D* DoExecute(CDriver* driver, CProcHead* request, CImageLayout2D* image) override;

    USAGE(CFltGamma)
};

}  // namespace ox
