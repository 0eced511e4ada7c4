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
    // As the buffer link would, the image that the previous run delivered is given back first.
    CImageLayout2D* execute(CImageLayout2D& image, CProcHead& which) {
        if (m_delivered != nullptr && m_delivered != &image) {
            m_delivered->UnlockBuffer();
        }
        which.m_pImageLayout = &image;
        EXPECT_EQ(bayer.Execute(&which), 0);
        m_delivered = which.m_pImageLayout;
        return m_delivered;
    }
    CImageLayout2D* execute(CImageLayout2D& image) { return execute(image, request); }

    FormatHead head{&driver};
    CBayerConversionFunc bayer{&driver};
    CImageFormatConvertFunc convert{&driver};

private:
    CImageLayout2D* m_delivered = nullptr;
};

}  // namespace ox::test
