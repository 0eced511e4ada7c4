// Owns the function objects of a driver instance and keeps them linked. It is built before the first
// request and never changes afterwards, so it needs no lock.
#pragma once

#include <map>
#include <memory>

#include "driverbase/StageFactory.h"
#include "foundation/CompAccess.h"

namespace ox {

class CDeviceFuncObj;
class CFuncObj;
class LogMsgWriter;

struct CustomFuncObjectEntry {
    std::unique_ptr<CFuncObj> funcObj;
    StageId behind;
    StageId id;
};

class FuncObjChain {
public:
    explicit FuncObjChain(LogMsgWriter* log);
    ~FuncObjChain();

    // Creates "ImageProcessing" and "ImageDestination" in the setting template, where the stages
    // publish their features. Before build.
    static void createSettingLists(CCompAccess settingTemplate);

    // Puts the device at the head, the buffer stage at the tail and the factory's stages between them,
    // in the order of StageId. The stages are made for the device's driver. Without a device nothing is
    // built.
    // The stages' exceptions pass through, and the links made so far are destroyed.
    void build(std::unique_ptr<CDeviceFuncObj> device, const StageFactory& createStage);
    // An entry without object, with an unknown anchor or with an id that is taken is reported and dropped.
    void InsertCustomFuncObject(CustomFuncObjectEntry entry);
    // Destroys the links, the head first, whose threads run the others.
    void clear();

    // Each of these asks every link, in the order of their ids.
    void InitFuncObjects(CCompAccess driverDataEntry) const;
    void ReleaseFuncObjectBuffers() const;
    void ReloadFuncObjectData() const;

    // Both are null before build().
    CDeviceFuncObj* head() const { return m_pDeviceFuncObject; }
    CFuncObj* tail() const { return m_pLastFuncObj; }
    const std::map<StageId, std::unique_ptr<CFuncObj>>& byId() const { return m_funcObjects; }

private:
    StageId nearestLinkBefore(StageId id) const;
    // Whether the links from the head lead to every link of the map; then the last one becomes the tail.
    bool findTail();
    void reportCorruption() const;

    LogMsgWriter* m_log;
    std::map<StageId, std::unique_ptr<CFuncObj>> m_funcObjects;
    CDeviceFuncObj* m_pDeviceFuncObject = nullptr;
    CFuncObj* m_pLastFuncObj = nullptr;
};

}  // namespace ox
