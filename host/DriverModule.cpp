/*
 * Loads a shared library and binds its six exports to typed function pointers, so that an object
 * whose constructor returned has all of them set. The constructor opens the library and resolves
 * one name after another, and the first failure throws. The destructor unloads the library, after
 * which none of the pointers may be called.
 */
#include "host/DriverModule.h"

#include <dlfcn.h>

#include <cstdlib>
#include <system_error>

#include "host/HostError.h"

namespace oxsphere {

DriverModule::DriverModule(const std::filesystem::path& file) {
    m_library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (m_library == nullptr) {
        const char* reason = dlerror();
        throw HostError("cannot load the driver module " + file.string() + ": " + (reason ? reason : "unknown"));
    }
    resolve(enumerate, "DriverEnum");
    resolve(enumClose, "DriverEnumClose");
    resolve(init, "DriverInit");
    resolve(close, "DriverClose");
    resolve(getParam, "DriverGetParam");
    resolve(setParam, "DriverSetParam");
}

DriverModule::~DriverModule() {
    if (m_library != nullptr) {
        dlclose(m_library);
    }
}

template <class Function>
void DriverModule::resolve(Function& function, const char* name) {
    void* symbol = dlsym(m_library, name);
    if (symbol == nullptr) {
        // The destructor does not run when the constructor throws, so the library is closed here.
        dlclose(m_library);
        m_library = nullptr;
        throw HostError(std::string("the driver module does not export ") + name);
    }
    function = reinterpret_cast<Function>(symbol);
}

std::filesystem::path DriverModule::defaultFile() {
    if (const char* chosen = std::getenv("OXSPHERE_MODULE"); chosen != nullptr && *chosen != '\0') {
        return chosen;
    }
    std::error_code error;
    // On Linux this link names the running binary: /opt/x/bin/oxsphere leads to
    // /opt/x/lib/liboxKestrel.so.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        // A bare name leaves the search to dlopen's own library paths.
        return "liboxKestrel.so";
    }
    return program.parent_path().parent_path() / "lib" / "liboxKestrel.so";
}

}  // namespace oxsphere
