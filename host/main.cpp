// oxsphere: plugs simulated cameras in, loads the driver module and runs the actions given, in their order.
#include <csignal>
#include <exception>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "host/HostError.h"
#include "host/HostRun.h"

namespace {

// Set by the signal handler and read again in runHost for the exit code. Nothing clears it, so one
// signal counts for the rest of the process.
std::atomic<bool> g_interrupted = false;

// Only stores the flag: a signal can arrive in the middle of any code, where printing, locking or
// allocating is not allowed.
extern "C" void onInterrupt(int) {
    g_interrupted = true;
}

constexpr const char* kExamples = R"(Examples:
  oxsphere --list
  oxsphere --models
  oxsphere --get Product --get Camera/Expose_us
  oxsphere --set Camera/Expose_us=5000 --capture 5 --out frames
  oxsphere --camera 0x40BC --scene chart.pgm --set Camera/PixelFormat=Mono10 --capture 1 --out frames --raw
  oxsphere --camera 0x40BD:KS1 --camera 0x40BC --device KS1 --tree Camera
  oxsphere --call 'Statistics/ResetStatistics()' --get Statistics/FrameCount
  oxsphere --trace usb.txt --capture 1

A PATH is looked up in the camera's device list (DeviceID), then in the setting "Base"
(Camera/Expose_us), then in the driver's data (Statistics/FrameCount, System/Camera/TransferSize).
)";

// The actions are flags too, but a run needs at least one of them.
class HostFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App*, std::string name) const override {
        return "Usage: " + name + " [OPTIONS] ACTION...\n";
    }
};

// Declares the options, parses, rebuilds the order of the actions and hands them to one HostRun.
// Returns 0 after a completed run, 1 or 130 after a HostError, 2 without an action, and CLI11's
// own code when parsing stops. Other exceptions pass on to main.
int runHost(int argc, char** argv) {
    using oxsphere::ActionKind;
    CLI::App app("oxsphere: runs the camera driver module with simulated cameras.", "oxsphere");
    app.footer(kExamples);
    app.formatter(std::make_shared<HostFormatter>());
    app.get_formatter()->column_width(34);

    // CLI11 keeps references to these locals and fills them in parse(), so they must be declared
    // before it and outlive it. Camera texts stay unparsed until the try block below, where a
    // HostError is reported.
    std::vector<std::string> cameras;
    oxsphere::Options options;
    std::string scene;
    std::string trace;
    std::string out;
    app.add_option("--camera", cameras,
                   "Plug in a simulated camera: a model name or a code such as 0x40BD (the default); repeatable")
        ->type_name("TYPE[:SERIAL]");
    app.add_option("--device", options.device, "The camera to act on (default: the first)")->type_name("SERIAL");
    app.add_option("--scene", scene,
                   "The sensor sees exactly these samples (8 or 10 bits, shifted to the depth in use), tiled from its "
                   "origin, whatever the exposure and gain")
        ->type_name("FILE.pgm");
    app.add_option("--trace", trace,
                   "One line for each USB transfer: request, value, index, length, status and control data, but never "
                   "EEPROM data")
        ->type_name("FILE");
    app.add_option(
           "--out", out,
           "Write each frame as frame-0000.png, ...; with --raw as frame-0000.raw, the image's bytes as delivered")
        ->type_name("DIR");
    app.add_flag("--raw", options.raw, "With --out: write the image's bytes as delivered, as frame-0000.raw");

    // These only give CLI11 somewhere to store values. Separate vectors lose the order between
    // different options, so the actions are built from parse_order() instead.
    std::vector<std::string> trees, gets, sets, calls, captures;
    int listCount = 0;
    int modelsCount = 0;
    // Building this map also registers the action options, so it must come before parse().
    // type_name() returns the same option, which keeps the key equal to the pointer found in
    // parse_order().
    const std::map<const CLI::Option*, ActionKind> actionOf = {
        {app.add_flag("--list", listCount, "Serial, product and state of each camera"), ActionKind::List},
        {app.add_flag("--models", modelsCount, "Code and name of each model, one a line"), ActionKind::Models},
        {app.add_option("--tree", trees, "The components below PATH (\"/\" for all) with values, limits and choices")
             ->type_name("PATH"),
         ActionKind::Tree},
        {app.add_option("--get", gets,
                        "The value alone: its dictionary text if it has one, several values joined by commas")
             ->type_name("PATH"),
         ActionKind::Get},
        {app.add_option("--set", sets, "A number, a text or a dictionary text; several joined by commas")
             ->type_name("PATH=VALUE"),
         ActionKind::Set},
        {app.add_option("--call", calls, "Call a method, named with or without its signature, and print its result")
             ->type_name("'PATH(ARG,...)'"),
         ActionKind::Call},
        {app.add_option("--capture", captures, "Capture N frames, keeping the request queue full")->type_name("N"),
         ActionKind::Capture},
    };
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 also reports --help as a ParseError; exit() prints the help or the message and
        // returns the matching code, 0 for help.
        return app.exit(error);
    }

    std::vector<oxsphere::Action> actions;
    // How many values of each option have been used so far, which is the index of its next one.
    std::map<const CLI::Option*, std::size_t> taken;
    // For "--get A --set B=1 --get C" the order is get, set, get and the indexes are 0, 0, 1,
    // which gives Get A, Set B=1, Get C.
    for (const CLI::Option* option : app.parse_order()) {
        const auto found = actionOf.find(option);
        if (found == actionOf.end()) {
            continue;
        }
        const std::size_t index = taken[option]++;
        const auto& results = option->results();
        // List and Models are plain flags: what CLI11 stores for them is no argument, so their
        // action carries an empty text.
        const bool hasArgument = found->second != ActionKind::List && found->second != ActionKind::Models;
        actions.push_back({found->second, hasArgument && index < results.size() ? results[index] : std::string()});
    }
    if (actions.empty()) {
        std::cerr << "oxsphere: nothing to do; --help shows the actions\n";
        return 2;
    }

    // Installed before the run is built, since the default action of either signal would end the
    // process without running destructors.
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);
    try {
        for (const std::string& camera : cameras) {
            options.cameras.push_back(oxsphere::parseCameraChoice(camera));
        }
        // An empty text stands for an option that was not given, and leaves the member at its
        // default.
        if (!scene.empty()) {
            options.scene = scene;
        }
        if (!trace.empty()) {
            options.trace = trace;
        }
        if (!out.empty()) {
            options.out = out;
        }
        // The options are moved from here on. The run lives inside the try block, so its
        // destructor has finished before a handler prints.
        oxsphere::HostRun run(std::move(options), std::cout, std::cerr, g_interrupted);
        run.run(actions);
    } catch (const oxsphere::HostError& error) {
        // Puts the results printed so far ahead of the error text when both streams go to one
        // terminal.
        std::cout.flush();
        std::cerr << "oxsphere: " << error.what() << '\n';
        // 130 is the shell's convention for SIGINT, 128 + 2; SIGTERM shares the handler and so
        // gives it too.
        return g_interrupted ? 130 : 1;
    }
    return 0;
}

}  // namespace

// Catches what runHost lets through, so that a failure ends with a message and code 1 and not in
// std::terminate.
int main(int argc, char** argv) {
    try {
        return runHost(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "oxsphere: " << error.what() << '\n';
    } catch (...) {
        std::cerr << "oxsphere: an unknown failure\n";
    }
    return 1;
}
