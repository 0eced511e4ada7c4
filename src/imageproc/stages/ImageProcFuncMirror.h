// The stage that flips the request's image top to bottom, left to right or both, with one mode for all channels or
// with a mode for each. It sits in front of the Bayer conversion, so on a colour camera it flips the mosaic. Prepare
// runs on the application's thread, Execute on the thread that delivers the image; the one-channel scratch image
// serves the filters of all requests, one run at a time, since requests are delivered one after another.
#pragma once

#include <cstdint>
#include <mutex>

#include "foundation/UsageInfo.h"
#include "imageproc/filters/FltMirror.h"
#include "imageproc/stages/ImageProcFunc.h"

namespace ox {

enum class MirrorEntry : std::uint16_t { MirrorOperationMode = 0, MirrorModeGlobal = 1, MirrorChannels = 2 };
enum class MirrorOperationMode : int { Global = 0, ChannelBased = 1 };

class CImageProcFuncMirror final : public CImageProcFunc {
public:
    explicit CImageProcFuncMirror(CDriver* driver);

    int Prepare(CProcHead* request) override;
    int Execute(CProcHead* request) override;
    void ReleaseResources() override;

    // Shows the channel lists or the global mode, whichever the operation mode uses. Answers 0.
    int MirrorOperationModeChanged(CCompAccess operationMode);

private:
    struct CData : CFuncObjData {
        explicit CData(CImageLayout2D* channelImage) : m_filter(channelImage) {}

        CFltMirror m_filter;

        USAGE_NAMED(CData, "CImageProcFuncMirror_CData")
    };

    std::unique_ptr<CFuncObjData> CreateData() override;

    CImageLayout2D m_channelImage{ibpfMono8};
    std::mutex m_executeLock;  // for m_channelImage

    USAGE(CImageProcFuncMirror)
};

}  // namespace ox
