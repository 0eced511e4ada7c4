// How many objects of each counted class are alive, and how large one is. A counted class names
// itself once, as the last line of its body, and every constructor and the destructor count:
//
//     class CRQItem {
//         ...
//         USAGE(CRQItem)
//     };
//     struct CData : FilterData { USAGE_NAMED(CData, "CColorTwistFunc_CData") };
//
// The names are those of kCountedClasses; the registry holds all of them, sorted by name, from load
// until unload, whether or not a class is linked in. Counting is atomic; any thread.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace ox {

// In the order in which they are registered at load.
inline constexpr std::array<std::string_view, 96> kCountedClasses = {
    "CSensorA1000ERS",
    "CSensorA1000GS",
    "CKestrelSetID",
    "CKestrelLoadFW",
    "CKestrelSetSerialAndType",
    "CKestrelSetUserData",
    "CKestrelGetUserData",
    "CKestrelWriteEEPROM",
    "DeviceKestrel",
    "KestrelEnumerator",
    "HRTCKestrel",
    "CSensorMT9J003",
    "CSensorMT9M001",
    "CSensorMT9P031",
    "CSensorMT9V033",
    "CKestrel",
    "CKestrelFunc",
    "CSensorCCD",
    "CSensorCCDAfe",
    "CSensorKAC2",
    "CCameraDeviceFuncObj",
    "CPidController",
    "Crc32Dynamic",
    "CProcHead",
    "CRQItem",
    "EventParams",
    "CImageLayout2D",
    "CImageLayout",
    "CPoolBuffer",
    "CMemBlockBuffer",
    "CUserSuppliedBuffer",
    "CVirtualBuffer",
    "ParallelExecutionHelper",
    "CImageBuffer",
    "CMemMGR",
    "CImageProcFuncChannelSplit",
    "CImageProcFuncChannelSplit_CData",
    "CImageProcFuncWatermark",
    "CImageProcFuncWatermark_CData",
    "CImageProcFuncGainOffsetKnee",
    "CImageProcFuncGainOffsetKnee_CData",
    "CImageRotateFunc",
    "CImageRotateFunc_CData",
    "CColorTwistFunc",
    "CColorTwistFunc_CData",
    "CTapSortFunc",
    "CTapSortFunc_CData",
    "CBayerConversionFunc",
    "CBayerConversionFunc_CData",
    "CImageProcGammaFunc",
    "CImageProcGammaFunc_CData",
    "CImageProcFuncLUT",
    "CImageProcFuncLUT_CData",
    "CImageFormatConvertFunc",
    "CImageFormatConvertFunc_CData",
    "CSoftScalerFunc",
    "CSoftScalerFunc_CData",
    "CImageProcFuncMirror",
    "CImageProcFuncMirror_CData",
    "CDefectivePixelsFunc",
    "CDefectivePixelsFunc_CData",
    "CFltFlatField",
    "CFltDarkCurrent",
    "ParameterAccessFilter",
    "CMemPool",
    "CMemBlockPool",
    "CRingPool",
    "CFltChannelSplit",
    "CFltWatermark",
    "CFltGainOffsetKnee",
    "CFltRotate",
    "CFltColorTwist",
    "CFltTapSort",
    "CFltSharpen",
    "CImage",
    "CFltBayer",
    "CFltGamma",
    "CFltLUT",
    "CFltFormatConvert",
    "CFltSoftScaler",
    "CFltMirror",
    "CFltDefectivePixel",
    "CBitAlign",
    "CThread",
    "CCriticalSection",
    "CMutex",
    "CSemaphore",
    "CMemoryMappedFile",
    "CEvent",
    "CTime",
    "CLibrary",
    "CModuleExtension",
    "CModule",
    "CSingleWriteMultipleReadAccess",
    "COxUsb",
    "COxUsbSnapRequest",
};

namespace usage {

consteval std::size_t slotOf(std::string_view name) {
    for (std::size_t slot = 0; slot < kCountedClasses.size(); ++slot) {
        if (kCountedClasses[slot] == name) {
            return slot;
        }
    }
    throw "not a counted class";  // stops the compilation
}

// The live-instance counters and object sizes, one per counted class. They need no construction,
// so that objects made or destroyed by other static objects are counted all the same.
extern std::uint32_t counts[kCountedClasses.size()];
extern std::uint32_t sizes[kCountedClasses.size()];

inline void add(std::size_t slot, int delta) {
    std::atomic_ref(counts[slot]).fetch_add(static_cast<std::uint32_t>(delta), std::memory_order_relaxed);
}

inline bool recordSize(std::size_t slot, std::size_t size) {
    std::atomic_ref(sizes[slot]).store(static_cast<std::uint32_t>(size), std::memory_order_relaxed);
    return true;
}

// Set while the module loads, for every counted class that is linked in.
template <class Counted, std::size_t Slot>
inline const bool sizeRecorded = recordSize(Slot, sizeof(Counted));

}  // namespace usage

// A member of a counted class: every object that is made of the class, copied or moved, counts one.
template <class Counted, std::size_t Slot>
class UsageCount {
public:
    UsageCount() noexcept { count(); }
    UsageCount(const UsageCount&) noexcept { count(); }
    UsageCount& operator=(const UsageCount&) noexcept = default;
    ~UsageCount() { usage::add(Slot, -1); }

private:
    static void count() noexcept {
        static_cast<void>(usage::sizeRecorded<Counted, Slot>);
        usage::add(Slot, 1);
    }
};

struct UsageInfo {
    const char* name;
    std::uint32_t* count;
    const std::uint32_t* size;

    // A static registrar: constructing one enters the class into the registry.
    struct registerClass {
        registerClass(const char* name, std::uint32_t* count, const std::uint32_t* size);
    };

    static void addRecord(const UsageInfo& record);
    // The records in name order; with liveOnly, only those of classes with live objects.
    static void collectUsage(std::vector<UsageInfo>& out, bool liveOnly);
    // -1 for a name that is not registered.
    static int getInstanceCount(const char* name);
    static void release();

    std::uint32_t liveCount() const { return std::atomic_ref(*count).load(std::memory_order_relaxed); }
};

// Sends the classes with live objects and their counts to the debug output.
void printUsageInfo();

}  // namespace ox

#define USAGE_NAMED(Class, Name)                                         \
public:                                                                  \
    static std::uint32_t* usageCounterAddress() {                        \
        return &::ox::usage::counts[kUsageSlot];                         \
    }                                                                    \
    static const std::uint32_t* usageObjectSize() {                      \
        return &::ox::usage::sizes[kUsageSlot];                          \
    }                                                                    \
                                                                         \
private:                                                                 \
    static constexpr std::size_t kUsageSlot = ::ox::usage::slotOf(Name); \
    [[no_unique_address]] ::ox::UsageCount<Class, kUsageSlot> m_usageCount;

#define USAGE(Class) USAGE_NAMED(Class, #Class)
