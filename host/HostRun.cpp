/*
 * Carries out a list of command-line actions against simulated cameras. The constructor plugs the
 * cameras in; the driver module, its lists and the opened camera follow only when an action needs
 * them, through enumerate, deviceList and openDriver, which keep their results for later actions.
 * Paths of properties and methods go through findIn, so the actions agree on what a path means.
 * Detected failures and interrupts are thrown as HostError, which ends the run, and the destructor
 * then takes down whatever had been set up.
 */
#include "host/HostRun.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <ostream>
#include <span>

#include "device/DeviceTypeTable.h"
#include "foundation/Result.h"
#include "host/DriverModule.h"
#include "host/DriverPaths.h"
#include "host/FrameWriter.h"
#include "host/HostError.h"
#include "host/Pgm.h"
#include "simulator/Simulator.h"

namespace oxsphere {

using namespace ox;

namespace {

// The message in parseCameraChoice spells this number out, so the two change together.
constexpr std::size_t kLongestSerial = 12;
// Waiting is cut into slices so that capture gets back to its interrupt check while no frame
// comes.
constexpr int kWaitSlice_ms = 200;
// The message in capture names these 10 s in its text.
constexpr auto kLongestWaitForAFrame = std::chrono::seconds(10);
constexpr const char* kHiddenText = "********";

// The host's own list at the root; the device lists go into a list inside it.
constexpr const char* kHostListName = "oxsphere";
constexpr const char* kDevicesListName = "Devices";

// Looks for the word anywhere and in any case, so UserPassword counts too. printTree, get and the
// error message of set rely on it to keep such values out of the output.
bool isSecret(const std::string& name) {
    std::string lower(name);
    // tolower is undefined for negative values other than EOF, hence the unsigned char.
    std::ranges::transform(lower, lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find("password") != std::string::npos;
}

// Empty parts are kept: "1,,3" gives three parts, and an empty text gives one empty part, not
// none.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(separator, start)) != std::string::npos; start = end + 1) {
        parts.push_back(text.substr(start, end - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

// Strips spaces and tabs only; a text made of nothing else becomes empty.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string join(const std::vector<std::string>& parts, const char* separator) {
    std::string joined;
    for (const std::string& part : parts) {
        // Comparing addresses finds the first part even when it is empty, so {"", "a"} becomes
        // ",a" and keeps its separator.
        if (!joined.empty() || &part != &parts.front()) {
            joined += separator;
        }
        joined += part;
    }
    return joined;
}

// Accepts decimal and 0x numbers with an optional minus: "-0x1F" gives -31. "12ab", a bare "0x", a
// leading plus and a number too large for long long give nothing.
std::optional<long long> parseInteger(const std::string& text) {
    const std::string trimmed = trim(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    const bool negative = trimmed[0] == '-';
    std::string_view digits(trimmed);
    // The sign comes off first because the 0x prefix stands behind it, and from_chars does not
    // skip that prefix itself.
    digits.remove_prefix(negative ? 1 : 0);
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    long long value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    // from_chars stops at the first character that does not fit, so the end pointer reveals text
    // left over behind the number.
    if (error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// What a property allows, for a refused value.
std::string allowedValues(const Component& property) {
    // When a property has both names and limits, the names are given.
    const auto dictionary = property.dictionary();
    if (!dictionary.empty()) {
        std::vector<std::string> names;
        names.reserve(dictionary.size());
        for (const auto& [name, value] : dictionary) {
            names.push_back(name);
        }
        return "allowed: " + join(names, ", ");
    }
    const auto low = property.limitText(ValueIndex::Min);
    const auto high = property.limitText(ValueIndex::Max);
    // One limit is enough: a minimum of 0 without a maximum reads "allowed: 0 to any".
    if (low || high) {
        return "allowed: " + low.value_or("any") + " to " + high.value_or("any");
    }
    // An empty answer makes set leave the hint out of its message.
    return {};
}

// set asks this so that a comma inside a text does not split it into several values.
bool isStringProperty(const Component& property) {
    return property.type() == CompType::StringProperty;
}

}  // namespace

// One line for each USB transfer; written under the camera's lock, so it only writes.
class TraceFile {
public:
    explicit TraceFile(const std::filesystem::path& file) : m_stream(file) {
        if (!m_stream) {
            throw HostError("cannot write the trace " + file.string());
        }
    }
    void write(const std::string& serial, const sim::Transfer& transfer) {
        // All cameras write to the same file, so the lock keeps their lines from mixing.
        const std::lock_guard lock(m_lock);
        m_stream << serial << ' ' << sim::describe(transfer) << '\n';
    }

private:
    std::mutex m_lock;
    std::ofstream m_stream;
};

// A text that reads as a number is taken as the code, without looking it up; only other texts are
// searched for among the model names.
std::uint16_t parseCameraType(const std::string& text) {
    if (const auto number = parseInteger(text)) {
        if (*number < 0 || *number > 0xFFFF) {
            throw HostError("camera type " + text + " is not a 16-bit code");
        }
        return static_cast<std::uint16_t>(*number);
    }
    const DeviceTypeTable models;
    const int code = models.codeFromName(text);
    if (code < 0) {
        throw HostError("unknown camera model " + text + " (--models lists them)");
    }
    return static_cast<std::uint16_t>(code);
}

CameraChoice parseCameraChoice(const std::string& text) {
    const std::size_t colon = text.find(':');
    // Without a colon, find gives npos and substr takes the whole text as the type. With one,
    // "0x1234:AB1" gives type 0x1234 and serial AB1.
    CameraChoice choice{.type = parseCameraType(text.substr(0, colon)), .serial = {}};
    if (colon != std::string::npos) {
        choice.serial = text.substr(colon + 1);
        // A colon with nothing behind it is refused. Leaving the colon out is allowed, and the
        // HostRun constructor then fills the serial in.
        if (choice.serial.empty() || choice.serial.size() > kLongestSerial) {
            throw HostError("serial " + choice.serial + " must have 1 to 12 characters");
        }
    }
    return choice;
}

std::string defaultSerial(std::uint16_t type, std::size_t position) {
    char serial[16];
    // Type 0x12AB at position 0 gives KS12AB01: eight characters, within the limit for serials.
    // The modulo holds the counter at two digits, so position 99 gives 00.
    std::snprintf(serial, sizeof serial, "KS%04X%02zu", type, (position + 1) % 100);
    return serial;
}

HostRun::HostRun(Options options, std::ostream& out, std::ostream& err, const std::atomic<bool>& interrupted)
    : m_options(std::move(options)), m_out(out), m_err(err), m_interrupted(interrupted) {
    // With no camera asked for, one with the default choice is plugged in; its empty serial is
    // filled in by the loop below.
    if (m_options.cameras.empty()) {
        m_options.cameras.push_back({});
    }
    // The scene file is read once, before any camera exists, and each camera is then given the
    // same scene.
    std::optional<sim::Scene> scene;
    if (m_options.scene) {
        scene = readPgm(*m_options.scene);
    }
    if (m_options.trace) {
        m_trace = std::make_unique<TraceFile>(*m_options.trace);
    }
    for (std::size_t position = 0; position < m_options.cameras.size(); ++position) {
        // A reference, so the serial made up here is also stored in the options.
        CameraChoice& choice = m_options.cameras[position];
        if (choice.serial.empty()) {
            choice.serial = defaultSerial(choice.type, position);
        }
        sim::CameraConfig config{.type = choice.type, .serial = choice.serial, .keepEeprom = true};
        try {
            // The camera's own exceptions carry no serial that could be relied on, so they are
            // rethrown as a HostError that names it.
            m_cameras.push_back(std::make_unique<sim::Camera>(config));
        } catch (const std::exception& error) {
            throw HostError("cannot plug in camera " + choice.serial + ": " + error.what());
        }
        sim::Camera& camera = *m_cameras.back();
        if (scene) {
            try {
                camera.setScene(*scene);
            } catch (const std::invalid_argument& error) {
                throw HostError("camera " + choice.serial + " refuses the scene: " + error.what());
            }
        }
        if (m_trace) {
            // The callback keeps its own copy of the serial but only a plain pointer to the trace,
            // so it must be gone before m_trace is; the destructor sees to that.
            camera.setTrace([trace = m_trace.get(), serial = choice.serial](const sim::Transfer& transfer) {
                trace->write(serial, transfer);
            });
        }
    }
    sim::settle();
}

// The order matters: the opened camera is closed before the enumeration, and both calls need the
// module still loaded. Each step checks its own state, because an action may have failed halfway
// through the setup.
HostRun::~HostRun() {
    if (m_module) {
        if (m_driver != kInvalidHandle) {
            m_module->close(m_driver);
        }
        if (m_enumerated) {
            m_module->enumClose();
        }
    }
    m_devicesList.reset();
    m_hostList.reset();
    // Unloads the library, so no call through its function pointers may follow.
    m_module.reset();
    for (const auto& camera : m_cameras) {
        // Removes the callbacks that point to the trace while the trace still exists.
        camera->setTrace({});
    }
}

// Throwing instead of exiting lets the caller catch the error, so that the destructor closes the
// camera on the way. The flag belongs to the caller and must outlive this object.
void HostRun::checkInterrupted() const {
    if (m_interrupted) {
        throw HostError("interrupted");
    }
}

// Actions run in the order given, and the first one that throws keeps the rest from running.
void HostRun::run(const std::vector<Action>& actions) {
    for (const Action& action : actions) {
        checkInterrupted();
        switch (action.kind) {
            case ActionKind::List:
                list();
                break;
            case ActionKind::Models:
                models();
                break;
            case ActionKind::Tree:
                tree(action.argument);
                break;
            case ActionKind::Get:
                get(action.argument);
                break;
            case ActionKind::Set:
                set(action.argument);
                break;
            case ActionKind::Call:
                call(action.argument);
                break;
            case ActionKind::Capture: {
                const auto count = parseInteger(action.argument);
                // Checked before the cast to int, so the count cannot be cut short by it. Zero is
                // allowed and captures nothing.
                if (!count || *count < 0 || *count > 1'000'000) {
                    throw HostError("--capture takes a number of frames, not " + action.argument);
                }
                capture(static_cast<int>(*count));
                break;
            }
        }
        // What one action printed is passed on before the next one starts, which may take long or
        // fail.
        m_out.flush();
    }
}

// Runs the setup once; later calls return at once. It must come before any use of m_devices.
void HostRun::enumerate() {
    if (m_enumerated) {
        return;
    }
    if (!m_module) {
        m_module = std::make_unique<DriverModule>(DriverModule::defaultFile());
    }
    m_hostList = std::make_unique<OwnList>(kHostListName);
    // The module is given its library-wide list before it enumerates, and that list is the host's
    // own.
    const DriverParamRecord libWide{DriverParamType::Component, 0, m_hostList->get().handle()};
    if (const int code = m_module->setParam(0, DriverParam::LibWideParent, &libWide, sizeof libWide); code != 0) {
        throw HostError("the driver refuses its library-wide list: error " + std::to_string(code));
    }
    // The devices get a list of their own, never the library's root.
    m_devicesList = std::make_unique<OwnList>(kDevicesListName, m_hostList->get());
    m_devices = m_devicesList->get();
    m_module->enumerate(m_devices->handle());
    // Set only after the module has enumerated, so the destructor calls enumClose only when there
    // is an enumeration to close.
    m_enumerated = true;
    sim::settle();
}

// Picks the device on the first call and keeps it, so that all actions of a run work on the same
// camera. Without a serial in the options it is the first one found.
Component HostRun::deviceList() {
    if (m_deviceList) {
        return *m_deviceList;
    }
    enumerate();
    const std::vector<Component> devices = m_devices->children();
    if (devices.empty()) {
        throw HostError("no camera was found");
    }
    if (m_options.device.empty()) {
        m_deviceList = devices.front();
    } else {
        const auto chosen =
            std::ranges::find_if(devices, [&](const Component& device) { return device.name() == m_options.device; });
        if (chosen == devices.end()) {
            throw HostError("no camera has the serial " + m_options.device + " (--list shows them)");
        }
        m_deviceList = *chosen;
    }
    return *m_deviceList;
}

Component HostRun::openDriver() {
    // The handle doubles as the mark that the camera is open; the destructor tests it in the same
    // way.
    if (m_driver != kInvalidHandle) {
        return Component(m_driver);
    }
    const Component device = deviceList();
    std::uint32_t driver = kInvalidHandle;
    const int code = m_module->init(device.handle(), &driver);
    // Success without a handle counts as a failure too.
    if (code != 0 || driver == kInvalidHandle) {
        throw HostError("cannot open camera " + device.name() + ": error " + std::to_string(code));
    }
    // Stored only after the check, so a camera that failed to open is not closed later.
    m_driver = driver;
    return Component(m_driver);
}

// Searches the device list, then the base setting, then the whole driver list. The first hit wins,
// so a path that exists in several of them means the earliest.
std::optional<Component> HostRun::findIn(const std::string& path, bool mayOpen) {
    if (auto found = deviceList().find(path)) {
        return found;
    }
    // With mayOpen false the search ends at the device list and leaves the camera closed.
    if (!mayOpen) {
        return std::nullopt;
    }
    // The camera is opened only now, so a path found in the device list is answered without
    // opening it.
    const Component driver = openDriver();
    if (const auto base = driver.find(DriverPath::BaseSetting)) {
        if (auto found = base->find(path)) {
            return found;
        }
    }
    return driver.find(path);
}

Component HostRun::resolve(const std::string& path) {
    // One leading slash is dropped, so /Camera/Gain and Camera/Gain mean the same. The error
    // message still shows the path as it was typed.
    const std::string trimmed = path.starts_with('/') ? path.substr(1) : path;
    if (auto found = findIn(trimmed, true)) {
        return *found;
    }
    throw HostError("unknown path " + path);
}

void HostRun::list() {
    // Enumerating is enough here; no camera gets opened.
    enumerate();
    for (const Component& device : m_devices->children()) {
        // A device without one of these entries still gets its line, with a question mark in that
        // place.
        const auto product = device.child("Product");
        const auto state = device.child("State");
        m_out << device.name() << ' ' << (product ? product->valueText() : std::string("?")) << ' '
              << (state ? state->valueText() : std::string("?")) << '\n';
    }
}

void HostRun::models() {
    // Read from the built-in table, so this action works without the driver module or a device
    // list.
    const DeviceTypeTable table;
    for (const auto& entry : table.entries()) {
        char code[16];
        std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(entry->code));
        m_out << code << ' ' << entry->name << '\n';
    }
}

// Calls itself for each list, one level deeper. Lists end in a slash, methods in (), and
// properties show their values, limits and names.
void HostRun::printTree(const Component& component, int depth) {
    const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
    const std::string name = component.name();
    if (component.isList()) {
        m_out << indent << name << "/\n";
        for (const Component& each : component.children()) {
            printTree(each, depth + 1);
        }
        return;
    }
    if (component.isMethod()) {
        m_out << indent << name << "()\n";
        return;
    }
    std::string line = indent + name + " = ";
    // For a hidden value the limits and names are left out as well.
    if (isSecret(name)) {
        line += kHiddenText;
    } else {
        try {
            // A value that cannot be read becomes a question mark, so one such property does not
            // end the printout.
            line += join(component.valueTexts(), ",");
        } catch (const HostError&) {
            line += "?";
        }
        const auto low = component.limitText(ValueIndex::Min);
        const auto high = component.limitText(ValueIndex::Max);
        // A missing side stays empty: a minimum of 0 alone prints as [0..].
        if (low || high) {
            line += "  [" + low.value_or("") + ".." + high.value_or("") + "]";
        }
        const auto dictionary = component.dictionary();
        if (!dictionary.empty()) {
            std::vector<std::string> names;
            names.reserve(dictionary.size());
            for (const auto& [choice, value] : dictionary) {
                names.push_back(choice);
            }
            line += "  {" + join(names, "|") + "}";
        }
    }
    m_out << line << '\n';
}

void HostRun::tree(const std::string& path) {
    // Without a path both trees are printed, first the device list and then the driver list, which
    // opens the camera.
    if (path.empty() || path == "/") {
        printTree(deviceList(), 0);
        printTree(openDriver(), 0);
        return;
    }
    printTree(resolve(path), 0);
}

void HostRun::get(const std::string& path) {
    const Component property = resolve(path);
    if (property.isList()) {
        throw HostError(path + " is a list: --tree shows what is in it");
    }
    if (property.isMethod()) {
        throw HostError(path + " is a method: --call calls it");
    }
    // An array prints as one line with commas, the form that set takes for numbers.
    m_out << (isSecret(property.name()) ? std::string(kHiddenText) : join(property.valueTexts(), ",")) << '\n';
}

void HostRun::set(const std::string& assignment) {
    // The first equals sign separates, so a value may hold more of them: Name=a=b writes "a=b". An
    // empty value is let through, an empty path is not.
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos || equals == 0) {
        throw HostError("--set takes PATH=VALUE, not " + assignment);
    }
    const std::string path = assignment.substr(0, equals);
    const std::string value = assignment.substr(equals + 1);
    const Component property = resolve(path);
    if (property.isList() || property.isMethod()) {
        throw HostError(path + " is not a property");
    }
    // A string property gets the text as one value, commas included; for the others "1,2,3"
    // becomes three values.
    const std::vector<std::string> values =
        isStringProperty(property) ? std::vector<std::string>{value} : split(value, ',');
    if (const int code = property.writeTexts(values); code != 0) {
        // The refused value is repeated in the message, so it has to be hidden here too.
        const std::string shown = isSecret(property.name()) ? std::string(kHiddenText) : value;
        std::string message = "cannot set " + path + " to " + shown + ": " + describeCode(code);
        if (const std::string allowed = allowedValues(property); !allowed.empty()) {
            message += "; " + allowed;
        }
        throw HostError(message);
    }
}

// Finds the method by its full name or without its signature, checks the arguments against the
// signature letters, converts them and calls it.
void HostRun::call(const std::string& expression) {
    const std::size_t open = expression.find('(');
    // back() is reached only when a parenthesis was found, so the text is not empty there.
    if (open == std::string::npos || expression.back() != ')') {
        throw HostError("--call takes 'PATH(ARG,...)', not " + expression);
    }
    const std::string path = trim(expression.substr(0, open));
    // Leaves out both parentheses: in "Grab(1,2)" the first is at 4 and the length is 9, so 9 - 4
    // - 2 = 3 characters remain, "1,2".
    const std::string inside = expression.substr(open + 1, expression.size() - open - 2);
    std::optional<Component> method = findIn(path, true);
    if (!method || !method->isMethod()) {
        // Named without its signature: look for NAME@... in the list that holds it.
        const std::size_t slash = path.rfind('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string listPath = slash == std::string::npos ? std::string() : path.substr(0, slash);
        std::vector<Component> lists;
        if (listPath.empty()) {
            lists = {deviceList(), openDriver()};
            if (const auto base = openDriver().find(DriverPath::BaseSetting)) {
                // Placed second, so the lists are searched in the same order as in findIn.
                lists.insert(lists.begin() + 1, *base);
            }
        } else if (auto holder = findIn(listPath, true); holder && holder->isList()) {
            lists = {*holder};
        }
        // findIn may have found something that is not a method; unless it is cleared, the test
        // after the loop would take it for one.
        method.reset();
        for (const Component& list : lists) {
            for (const Component& each : list.children()) {
                // The @ belongs to the comparison, so that Save does not match SaveSettings@isii.
                // Of several signatures the first in the list is taken.
                if (each.isMethod() && each.name().starts_with(name + "@")) {
                    method = each;
                    break;
                }
            }
            if (method) {
                break;
            }
        }
    }
    if (!method) {
        throw HostError("unknown method " + path);
    }
    const std::string name = method->name();
    const std::string signature = name.substr(name.find('@') + 1);
    // The first letter does not stand for an argument: SaveSettings@isii leaves "sii" and takes
    // three, Load@i leaves nothing and takes none.
    const std::string argumentTypes = signature.empty() ? std::string() : signature.substr(1);
    // Tested for blank first, because split would turn empty parentheses into one empty argument.
    std::vector<std::string> arguments = trim(inside).empty() ? std::vector<std::string>{} : split(inside, ',');
    // A lone v stands for no arguments, not for one.
    const std::size_t expected = argumentTypes == "v" ? 0 : argumentTypes.size();
    if (arguments.size() != expected) {
        throw HostError(name + " takes " + std::to_string(expected) + " arguments, not " +
                        std::to_string(arguments.size()));
    }
    std::vector<std::string> texts;
    std::vector<TaggedValue> parameters;
    // The parameters hold pointers into these strings. Growing the vector would move the strings
    // and leave earlier pointers dangling, so room for all the arguments is reserved up front.
    texts.reserve(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char type = argumentTypes[i];
        const std::string argument = trim(arguments[i]);
        if (type == 'i') {
            const auto number = parseInteger(argument);
            if (!number) {
                throw HostError(std::string(name)
                                    .append(": argument ")
                                    .append(std::to_string(i + 1))
                                    .append(" must be an integer, not ")
                                    .append(argument));
            }
            parameters.push_back(TaggedValue::ofInt(static_cast<std::int32_t>(*number)));
        } else if (type == 'd' || type == 'f') {
            try {
                parameters.push_back(TaggedValue::ofDouble(std::stod(argument)));
            } catch (const std::exception&) {
                throw HostError(std::string(name)
                                    .append(": argument ")
                                    .append(std::to_string(i + 1))
                                    .append(" must be a number, not ")
                                    .append(argument));
            }
        } else if (type == 's') {
            texts.push_back(argument);
            parameters.push_back(TaggedValue::ofText(texts.back().c_str()));
        } else {
            throw HostError(name + ": cannot pass an argument of type '" + std::string(1, type) + "'");
        }
    }
    const int result = method->call(parameters);
    // Printed before the check, so a negative result reaches the output as well as the error
    // message.
    m_out << result << '\n';
    if (result < 0) {
        throw HostError(name + " failed with " + std::to_string(result));
    }
}

// Keeps several requests queued, waits for finished ones, prints a line for each, writes it to a
// file if a folder was given, and unlocks it. Stops at the first failed frame.
void HostRun::capture(int count) {
    const Component driver = openDriver();
    // The methods are looked up before the first request is made, so a missing one is reported
    // before anything is queued.
    const auto method = [&](const char* path) {
        const auto found = driver.find(path);
        if (!found) {
            throw HostError(std::string("the driver has no ") + path);
        }
        return *found;
    };
    const Component single = method(DriverPath::RequestSingle);
    const Component waitFor = method(DriverPath::RequestWaitFor);
    const Component unlock = method(DriverPath::RequestUnlock);
    const auto requests = driver.find(DriverPath::Requests);
    const auto requestCount = driver.find(DriverPath::RequestCount);
    if (!requests) {
        throw HostError("the driver has no request list");
    }
    // At least 1: with a depth of 0 the loop below would queue nothing and wait for a frame that
    // cannot come.
    const int depth = requestCount ? std::max<int>(1, static_cast<int>(requestCount->readInt())) : 1;
    std::optional<FrameWriter> writer;
    if (m_options.out) {
        writer.emplace(*m_options.out, m_options.raw);
    }
    // The progress line redraws itself with a carriage return, which makes sense only on a
    // terminal.
    const bool progress = isatty(STDERR_FILENO) != 0;
    const auto started = std::chrono::steady_clock::now();
    // queued - done is the number of requests under way. With count 10 and depth 4, four go out at
    // first, then one for each finished frame until ten were queued.
    int queued = 0;
    int done = 0;
    auto lastFrame = started;
    while (done < count) {
        checkInterrupted();
        // Keep the request queue full.
        while (queued < count && queued - done < depth) {
            std::vector<TaggedValue> parameters{TaggedValue::ofInt(0)};
            const int result = single.call(parameters);
            // Not an error: the driver has fewer free requests than depth allows, so go on to wait
            // for one.
            if (result == ox::Result::NoFreeRequest) {
                break;
            }
            if (result < 0) {
                throw HostError("the driver refuses a request: error " + std::to_string(result));
            }
            ++queued;
        }
        std::vector<TaggedValue> parameters{TaggedValue::ofInt(kWaitSlice_ms), TaggedValue::ofInt(0)};
        const int number = waitFor.call(parameters);
        if (number == ox::Result::RequestWaitTimeout) {
            // Measured from the last frame, or from the start before the first one, so a long
            // capture is fine as long as frames keep coming.
            if (std::chrono::steady_clock::now() - lastFrame > kLongestWaitForAFrame) {
                throw HostError("no frame came within 10 s");
            }
            // Goes back to the top, where the interrupt check and the refilling of the queue come
            // round again.
            continue;
        }
        if (number < 0) {
            throw HostError("waiting for a frame failed: error " + std::to_string(number));
        }
        lastFrame = std::chrono::steady_clock::now();
        // The number that the wait returned is part of the name of the request's entry, so 3 means
        // "Entry 3".
        const auto request = requests->child("Entry " + std::to_string(number));
        if (!request) {
            throw HostError("the driver returned the unknown request " + std::to_string(number));
        }
        const auto field = [&](const Component& list, const char* name) {
            const auto found = list.child(name);
            if (!found) {
                throw HostError(std::string("a request has no ") + name);
            }
            return *found;
        };
        const Component image = field(*request, "Image");
        const Component info = field(*request, "Info");
        const Component resultProperty = field(*request, "Result");
        const int result = static_cast<int>(resultProperty.readInt());
        const int width = static_cast<int>(field(image, "Width").readInt());
        const int height = static_cast<int>(field(image, "Height").readInt());
        const std::string format = field(image, "PixelFormat").valueText();
        std::string line = "frame=" + std::to_string(done) + " result=" + std::to_string(result) +
                           " width=" + std::to_string(width) + " height=" + std::to_string(height) +
                           " format=" + format;
        for (const Component& each : info.children()) {
            if (!each.isList() && !each.isMethod()) {
                // An info value that cannot be read is left out of the line; the frame still
                // counts.
                try {
                    line += " " + each.name() + "=" + join(each.valueTexts(), ",");
                } catch (const HostError&) {
                }
            }
        }
        m_out << line << '\n';
        // A failed frame gets its line in the output but no file.
        if (result == 0 && writer) {
            const auto* data = static_cast<const std::uint8_t*>(field(image, "Data").readPointer());
            const auto size = static_cast<std::size_t>(field(image, "Size").readInt());
            // The bytes are a view of the request's own memory, not a copy, so the file is written
            // before the request is unlocked. A null pointer becomes an empty view.
            const FrameImage frame{.format = format,
                                   .width = width,
                                   .height = height,
                                   .linePitch = static_cast<int>(field(image, "LinePitch").readInt()),
                                   .bytes = data != nullptr ? std::span(data, size) : std::span<const std::uint8_t>()};
            writer->write(done, frame);
        }
        std::vector<TaggedValue> unlockParameters{TaggedValue::ofInt(number)};
        unlock.call(unlockParameters);
        ++done;
        // Tested after the unlock, so a failed request is given back as well. done has already
        // moved on, hence the done - 1 in the message.
        if (result != 0) {
            throw HostError("frame " + std::to_string(done - 1) + " failed: " + resultProperty.valueText());
        }
        if (progress) {
            m_err << "\rcaptured " << done << " of " << count << std::flush;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (progress) {
        m_err << '\n';
    }
    char summary[96];
    // The test avoids a division by zero when the clock has not advanced, which can happen with a
    // count of 0.
    std::snprintf(summary, sizeof summary, "%d frames in %.2f s: %.1f frames per second\n", done, seconds,
                  seconds > 0 ? done / seconds : 0.0);
    // Progress and summary go to the error stream, so the normal output holds only the frame
    // lines.
    m_err << summary;
    if (writer) {
        m_err << "frames written to " << std::filesystem::absolute(*m_options.out).string() << '\n';
    }
}

}  // namespace oxsphere
