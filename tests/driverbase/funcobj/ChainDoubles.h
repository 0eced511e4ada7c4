// Links that only pass requests on, for building chains without a driver.
#pragma once

#include <memory>

#include "driverbase/DeviceFuncObj.h"
#include "driverbase/FuncObj.h"
#include "driverbase/StageFactory.h"

namespace ox::test {

class PassingStage : public CFuncObj {
public:
    explicit PassingStage(StageId id) : CFuncObj(nullptr), id(id) {}
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }

    const StageId id;

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

class PassingDevice : public CDeviceFuncObj {
public:
    PassingDevice() : CDeviceFuncObj(nullptr) {}
    int Execute(CProcHead* request) override { return ExecuteSuccessor(request); }
    int GetSensorColorMode(CCompAccess) override { return 1; }

private:
    std::unique_ptr<CFuncObjData> CreateData() override { return nullptr; }
};

}  // namespace ox::test
