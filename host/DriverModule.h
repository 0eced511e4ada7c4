// The driver module, loaded with dlopen and reached only through its six exports.
#pragma once

#include <filesystem>
#include <string>

#include "camera/exports/DriverExports.h"

namespace oxsphere {

class DriverModule {
public:
    // Loads the module from `file`; throws a HostError when it or one of its exports is missing.
    explicit DriverModule(const std::filesystem::path& file);
    ~DriverModule();
    DriverModule(const DriverModule&) = delete;
    DriverModule& operator=(const DriverModule&) = delete;

    // The module that sits beside this program: OXSPHERE_MODULE if set, else ../lib/liboxKestrel.so from the
    // program's folder.
    static std::filesystem::path defaultFile();

    DriverEnumFunction enumerate = nullptr;
    DriverEnumCloseFunction enumClose = nullptr;
    DriverInitFunction init = nullptr;
    DriverCloseFunction close = nullptr;
    DriverGetParamFunction getParam = nullptr;
    DriverSetParamFunction setParam = nullptr;

private:
    template <class Function>
    void resolve(Function& function, const char* name);

    void* m_library = nullptr;
};

}  // namespace oxsphere
