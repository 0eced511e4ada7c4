/*
 * Links the device, the processing stages and the buffer stage into one chain, in two rounds: a
 * main sequence is appended behind the device and closed by the buffer, then further stages are
 * spliced in behind links that already stand. A map owns the links, while the pointers among them
 * are plain, so an insertion has to change both, and the chain is then walked and compared with
 * the map. Setup, reload and shutdown calls go through the map instead of the chain.
 */
#include "driverbase/FuncObjChain.h"

#include <array>
#include <utility>

#include "driverbase/BufferFunc.h"
#include "driverbase/DeviceFuncObj.h"
#include "driverbase/DriverEntries.h"
#include "foundation/ListBuilder.h"
#include "foundation/LogMsgWriter.h"

namespace ox {

namespace {

constexpr const char* kInsertOrigin = "ox::CDriver::InsertCustomFuncObject";

// The stages that are linked one behind the other first ...
constexpr std::array kMainChain = {StageId::Device,     StageId::DefectivePixels, StageId::DarkCurrent,
                                   StageId::FlatField,  StageId::Mirror,          StageId::BayerConversion,
                                   StageId::SoftScaler, StageId::FormatConvert};

// The order of the finished chain.
constexpr std::array kImageOrder = {
    StageId::Device,     StageId::DefectivePixels, StageId::DarkCurrent, StageId::FlatField, StageId::GainOffsetKnee,
    StageId::Mirror,     StageId::BayerConversion, StageId::ColorTwist,  StageId::Gamma,     StageId::LUT,
    StageId::SoftScaler, StageId::ChannelSplit,    StageId::Watermark,   StageId::Rotation,  StageId::FormatConvert,
};

// ... and those that then go directly behind another, in this order. The later of two insertions behind
// the same link ends up in front of the earlier.
struct Insertion {
    StageId behind;
    StageId id;
};
// With all stages present, LUT, Gamma and ColorTwist go behind BayerConversion in turn, which
// leaves BayerConversion, ColorTwist, Gamma, LUT, SoftScaler. Reordering these rows therefore
// reorders the image steps, and kImageOrder has to match.
constexpr std::array kInsertions = {
    Insertion{StageId::SoftScaler, StageId::Rotation},      Insertion{StageId::BayerConversion, StageId::LUT},
    Insertion{StageId::BayerConversion, StageId::Gamma},    Insertion{StageId::BayerConversion, StageId::ColorTwist},
    Insertion{StageId::FlatField, StageId::GainOffsetKnee}, Insertion{StageId::SoftScaler, StageId::Watermark},
    Insertion{StageId::SoftScaler, StageId::ChannelSplit},
};

}  // namespace

FuncObjChain::FuncObjChain(LogMsgWriter* log) : m_log(log) {}

// Leaving this to the map's own destructor would not promise that the head goes first. After an
// earlier clear there is nothing left to do.
FuncObjChain::~FuncObjChain() {
    clear();
}

void FuncObjChain::createSettingLists(CCompAccess settingTemplate) {
    const ListBuilder setting(settingTemplate);
    setting.addList(SettingEntry::ImageProcessing, "ImageProcessing")
        .doc(
            "This list contains various image processing related features. Most of these will introduce additional "
            "CPU load. The order of the features in this list represents the order of the processing pipeline, "
            "thus e.g. mirror operations will be applied AFTER the flat field correction");
    setting.addList(SettingEntry::ImageDestination, "ImageDestination")
        .doc(
            "This list contains features to modify the size and format of the captured image before it is passed "
            "to an application");
}

void FuncObjChain::build(std::unique_ptr<CDeviceFuncObj> device, const StageFactory& createStage) {
    if (device == nullptr) {
        if (m_log != nullptr) {
            m_log->writeError("%s: Invalid m_pDeviceFuncObject pointer detected!\n",
                              "ox::CDriver::CreateImageProcessingChain");
        }
        return;
    }
    CDriver* driver = device->GetDriver();
    try {
        m_pDeviceFuncObject = device.get();
        CFuncObj* last = device.get();
        m_funcObjects.emplace(StageId::Device, std::move(device));
        for (StageId id : kMainChain) {
            if (id == StageId::Device) {
                continue;
            }
            // If the factory answers null, the stage is left out: `last` stays, and the next stage
            // is linked to it directly.
            if (std::unique_ptr<CFuncObj> stage = createStage(id, driver)) {
                last->SetNext(stage.get());
                last = stage.get();
                m_funcObjects.emplace(id, std::move(stage));
            }
        }
        auto buffer = std::make_unique<CBufferFunc>(driver);
        last->SetNext(buffer.get());
        buffer->SetNext(nullptr);
        m_pLastFuncObj = buffer.get();
        m_funcObjects.emplace(StageId::Buffer, std::move(buffer));

        // The anchor is looked up anew for each row, because a stage inserted just before may now
        // be the nearest link.
        for (const Insertion& insertion : kInsertions) {
            if (std::unique_ptr<CFuncObj> stage = createStage(insertion.id, driver)) {
                InsertCustomFuncObject({std::move(stage), nearestLinkBefore(insertion.behind), insertion.id});
            }
        }
    } catch (...) {
        // Also resets head and tail, which would otherwise point at destroyed links.
        clear();
        throw;
    }
}

// Where a stage is missing, those that would follow it go behind the last link that stands before its
// place, so that the rest keep the order of the image.
StageId FuncObjChain::nearestLinkBefore(StageId id) const {
    // Example with BayerConversion and LUT but no SoftScaler: Rotation goes behind
    // BayerConversion, then LUT goes between them, and Watermark, whose nearest link is now LUT,
    // still ends up in front of Rotation.
    StageId nearest = StageId::Device;
    for (StageId link : kImageOrder) {
        if (m_funcObjects.contains(link)) {
            nearest = link;
        }
        if (link == id) {
            break;
        }
    }
    return nearest;
}

void FuncObjChain::InsertCustomFuncObject(CustomFuncObjectEntry entry) {
    if (entry.funcObj == nullptr) {
        if (m_log != nullptr) {
            m_log->writeError("%s: Invalid custom filter pointer detected!\n", kInsertOrigin);
        }
        return;
    }
    // Before build the map is empty, so no anchor is found and the head, still null, is not
    // touched below.
    const auto anchor = m_funcObjects.find(entry.behind);
    if (anchor == m_funcObjects.end()) {
        if (m_log != nullptr) {
            m_log->writeError("%s: Invalid insertion position(%d) for custom filter detected!\n", kInsertOrigin,
                              static_cast<int>(entry.behind));
        }
        return;
    }
    // A link that the map does not own would be destroyed at once, and leave the chain pointing at it.
    if (m_funcObjects.contains(entry.id)) {
        if (m_log != nullptr) {
            m_log->writeError("%s: Id(%d) of custom filter is in use already!\n", kInsertOrigin,
                              static_cast<int>(entry.id));
        }
        return;
    }
    CFuncObj* inserted = entry.funcObj.get();
    // The new link must take over the anchor's successor first. The other way round, GetNext would
    // answer the new link itself, which would become its own successor.
    inserted->SetNext(anchor->second->GetNext());
    anchor->second->SetNext(inserted);
    m_funcObjects.emplace(entry.id, std::move(entry.funcObj));

    // findTail compares back pointers only from the second link on, so the head's is checked here.
    if (m_pDeviceFuncObject->GetPrev() != nullptr) {
        if (m_log != nullptr) {
            m_log->writeError("%s: Internal error: A device function object should NEVER have a predecessor!\n",
                              kInsertOrigin);
        }
        return;
    }
    if (!findTail()) {
        reportCorruption();
    }
}

bool FuncObjChain::findTail() {
    std::size_t count = 1;
    CFuncObj* link = m_pDeviceFuncObject;
    while (link->GetNext() != nullptr) {
        CFuncObj* next = link->GetNext();
        // This also ends a walk that runs in a circle: a link entered a second time still names
        // its first predecessor, and the head names none.
        if (next->GetPrev() != link) {
            return false;
        }
        link = next;
        ++count;
    }
    // Fewer links on the way than in the map means that some are owned but cut off. The tail then
    // stays as it was.
    if (count != m_funcObjects.size()) {
        return false;
    }
    m_pLastFuncObj = link;
    return true;
}

void FuncObjChain::reportCorruption() const {
    if (m_log == nullptr) {
        return;
    }
    m_log->writeError("%s: List of function objects has been corrupted! Dump:\n", kInsertOrigin);
    // Listed by id, not in chain order; each line gives predecessor, link and successor, from
    // which the chain can be pieced together.
    for (const auto& [id, link] : m_funcObjects) {
        m_log->writeError("%s: %d: %p %p %p\n", kInsertOrigin, static_cast<int>(id),
                          static_cast<const void*>(link->GetPrev()), static_cast<const void*>(link.get()),
                          static_cast<const void*>(link->GetNext()));
    }
}

void FuncObjChain::clear() {
    // The head first: its threads may still be passing images to the others.
    m_funcObjects.erase(StageId::Device);
    m_funcObjects.clear();
    m_pDeviceFuncObject = nullptr;
    m_pLastFuncObj = nullptr;
}

void FuncObjChain::InitFuncObjects(CCompAccess driverDataEntry) const {
    // Goes by the map, so it reaches a link even if the pointers are broken.
    for (const auto& [id, link] : m_funcObjects) {
        link->InitExternalListAccess(driverDataEntry);
    }
}

void FuncObjChain::ReleaseFuncObjectBuffers() const {
    for (const auto& [id, link] : m_funcObjects) {
        link->ReleaseResources();
    }
}

void FuncObjChain::ReloadFuncObjectData() const {
    for (const auto& [id, link] : m_funcObjects) {
        link->ReloadData();
    }
}

}  // namespace ox
