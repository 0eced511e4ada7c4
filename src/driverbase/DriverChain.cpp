// The driver's side of its chain of function objects, and the calibration data that its stages keep.
#include "driverbase/DeviceFuncObj.h"
#include "driverbase/Driver.h"

namespace ox {

void CDriver::CreateImageProcessingChain(std::unique_ptr<CDeviceFuncObj> deviceFuncObj,
                                         const StageFactory& createStage) {
    FuncObjChain::createSettingLists(GetSettingTemplateHandle());
    m_chain.build(std::move(deviceFuncObj), createStage);
}

void CDriver::InitFuncObjects() {
    m_chain.InitFuncObjects(m_lists.driverData.compFirstChild());
}

void CDriver::ReleaseFuncObjectBuffers() {
    m_chain.ReleaseFuncObjectBuffers();
}

void CDriver::ReloadFuncObjectData() {
    m_chain.ReloadFuncObjectData();
}

void CDriver::WriteDeviceSpecificData(DeviceSpecificDataEntry entry, const void* data, std::size_t size) {
    m_lists.deviceSpecificData.child(entry).propWriteVal(data, size);
}

std::vector<std::uint8_t> CDriver::ReadDeviceSpecificData(DeviceSpecificDataEntry entry) const {
    return m_lists.deviceSpecificData.child(entry).propReadBytes();
}

std::size_t CDriver::GetDeviceSpecificDataSize(DeviceSpecificDataEntry entry) const {
    return m_lists.deviceSpecificData.child(entry).propBinarySize();
}

}  // namespace ox
