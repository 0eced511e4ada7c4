// The Bayer and format-conversion stages behind a head that delivers its images in a given format, on the rig's
// driver and request.
#pragma once

#include "imageproc/stages/BayerConversionFunc.h"
#include "imageproc/stages/ImageFormatConvertFunc.h"
#include "tests/imageproc/support/StageRig.h"

namespace ox::test {

// Stands for the device: it tells the stages behind in which format the image comes, and notes what they accept.
class FormatHead final : public CFuncObj {
public:
    using CFuncObj::CFuncObj;

    int Prepare(CProcHead* request) override {
        accepted = request->m_prepareMsg.m_acceptableFormats;
        request->m_prepareMsg.m_pixelFormat = transferFormat;
        return result;
    }
    int Execute(CProcHead*) override { return 0; }

    TImageBufferPixelFormat transferFormat = ibpfMono8;
    int result = 0;
    std::vector<TImageBufferPixelFormat> accepted;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

class StageChain : public StageRig {
public:
    StageChain() {
        head.SetNext(&bayer);
        bayer.SetNext(&convert);
        useFirstSetting(request);
    }

    CCompAccess setting(BayerEntry entry) const { return processing(entry); }
    CCompAccess profile(int user, WhiteBalanceEntry entry) const {
        return processing(static_cast<int>(BayerEntry::WhiteBalanceSettings1) + user - 1).compFirstChild()[entry];
    }
    CCompAccess pixelFormat() const {
        return request.GetImageDestinationList().compFirstChild()[ImageDestinationEntry::PixelFormat];
    }

    // Prepares from the last stage, as the driver does, with the message of a new Prepare.
    int prepare(CProcHead& which) {
        which.m_prepareMsg.m_newImageCount = 0;
        which.UpdateFromRequestControl();
        return convert.Prepare(&which);
    }
    int prepare() { return prepare(request); }

    // Runs the stages on the image; answers the image that they hand on.
    CImageLayout2D* execute(CImageLayout2D& image, CProcHead& which) {
        which.m_pImageLayout = &image;
        EXPECT_EQ(bayer.Execute(&which), 0);
        return which.m_pImageLayout;
    }
    CImageLayout2D* execute(CImageLayout2D& image) { return execute(image, request); }

    FormatHead head{&driver};
    CBayerConversionFunc bayer{&driver};
    CImageFormatConvertFunc convert{&driver};
};

}  // namespace ox::test
