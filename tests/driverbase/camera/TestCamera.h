// A camera's device function object that captures nothing, with or without a driver.
#pragma once

#include <memory>

#include "driverbase/CameraDeviceFuncObj.h"

namespace ox::test {

class TestCamera : public CCameraDeviceFuncObj {
public:
    explicit TestCamera(CDriver* driver = nullptr) : CCameraDeviceFuncObj(driver) {}
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }
    int GetSensorColorMode(CCompAccess) override { return 1; }

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return std::make_unique<CCameraDeviceData>(); }
};

}  // namespace ox::test
