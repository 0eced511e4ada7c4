// The whole module, loaded as the host loads it and driven through its exports and the property library, with the
// simulator's cameras on the bus. Each capture keeps every request of the camera queued: a frame is waited for,
// given back and queued again.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/DriverModule.h"
#include "host/Property.h"
#include "simulator/Simulator.h"

namespace oxsphere {
namespace {

// Measures captures through the loaded module with simulated cameras and sets them against simple
// yardsticks: a memcpy, a constant time or a single camera. A Bench creates the cameras, has the
// module enumerate them and opens an OpenCamera for each; capture() then fills the queues, warms
// up, times rounds of next() and drains. The captures share the one module that module() loads, so
// each Bench has to close its cameras and the enumeration before the next one starts. A failed
// setup or frame is thrown as std::runtime_error.
constexpr std::uint16_t kMonoFullSize = 0x40DC;
constexpr std::uint16_t kColourFullSize = 0x40DD;
constexpr std::uint16_t kSmallSensor = 0x40BC;
constexpr int kQueued = 4;
constexpr int kWaitMs = 5000;
constexpr double kCableBytesPerSecond = 53.2e6;
constexpr double kUsbFrameSeconds = 1e-3;
constexpr int kWarmUpFrames = 3 * kQueued;
constexpr int kCameraCount = 4;

DriverModule& module() {
    static DriverModule loaded(OX_MODULE_FILE);
    return loaded;
}

Component at(const Component& list, const std::string& path) {
    const std::optional<Component> found = list.find(path);
    if (!found) {
        throw std::runtime_error("no " + path + " in " + list.name());
    }
    return *found;
}

int call(const Component& method, std::vector<ox::TaggedValue> parameters = {}) {
    return method.call(parameters);
}

void write(const Component& list, const std::string& path, const std::string& value) {
    if (at(list, path).writeTexts({value}) != 0) {
        throw std::runtime_error("cannot set " + path + " to " + value);
    }
}

// CPU time of all threads in the process together. Time spent blocked is not counted, so waiting
// for a frame adds next to nothing.
double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

rusage usage() {
    rusage result{};
    getrusage(RUSAGE_SELF, &result);
    return result;
}

// One open camera, its requests queued.
class OpenCamera {
public:
    OpenCamera(const Component& devices, const std::string& serial) {
        if (module().init(at(devices, serial).handle(), &m_driver) != 0) {
            throw std::runtime_error("cannot open " + serial);
        }
        m_data = Component(m_driver);
        // Set before anything is queued, because fill() needs this many requests at once. The
        // method components are looked up once here and kept, so the timed loop does not search
        // for them by path.
        write(m_data, "System/RequestCount", std::to_string(kQueued));
        m_single = at(m_data, "Methods/ImageRequestSingle@ii");
        m_wait = at(m_data, "Methods/ImageRequestWaitFor@iii");
        m_unlock = at(m_data, "Methods/ImageRequestUnlock@ii");
    }
    ~OpenCamera() { module().close(m_driver); }
    OpenCamera(const OpenCamera&) = delete;
    OpenCamera& operator=(const OpenCamera&) = delete;

    const Component& data() const { return m_data; }

    void fill() {
        for (int i = 0; i < kQueued; ++i) {
            queue();
        }
    }
    // Waits for the next frame, gives it back and queues another.
    void next() {
        const int number = call(m_wait, {ox::TaggedValue::ofInt(kWaitMs), ox::TaggedValue::ofInt(0)});
        if (number < 0) {
            throw std::runtime_error("no frame: " + std::to_string(number));
        }
        // The request number is part of the path, so request 2 is read at "Entry 2". The result
        // has to be read before the unlock, after which the request can be queued again, and the
        // unlock has to come before queue(), because all kQueued requests are in use until then.
        const int result = static_cast<int>(
            at(m_data, "ImagingSubsystem/Requests/Entry " + std::to_string(number) + "/Result").readInt());
        if (result != 0) {
            throw std::runtime_error("a frame failed: " + std::to_string(result));
        }
        call(m_unlock, {ox::TaggedValue::ofInt(number)});
        queue();
    }
    // Takes back what is still queued.
    void drain() {
        // fill() queues kQueued requests and next() replaces the one it takes, so this many are
        // left at the end. A failed wait is skipped rather than thrown, and the results of these
        // frames are not read.
        for (int i = 0; i < kQueued; ++i) {
            const int number = call(m_wait, {ox::TaggedValue::ofInt(kWaitMs), ox::TaggedValue::ofInt(0)});
            if (number >= 0) {
                call(m_unlock, {ox::TaggedValue::ofInt(number)});
            }
        }
    }

private:
    void queue() {
        if (call(m_single, {ox::TaggedValue::ofInt(0)}) < 0) {
            throw std::runtime_error("cannot queue a request");
        }
    }

    std::uint32_t m_driver = ox::kInvalidHandle;
    Component m_data{ox::kInvalidHandle};
    Component m_single{ox::kInvalidHandle};
    Component m_wait{ox::kInvalidHandle};
    Component m_unlock{ox::kInvalidHandle};
};

// The cameras on the bus and the module's view of them, for one benchmark.
class Bench {
public:
    Bench(std::uint16_t type, int count) {
        const ox::DriverParamRecord record{ox::DriverParamType::Component, 0, m_libWide.get().handle()};
        module().setParam(0, ox::DriverParam::LibWideParent, &record, sizeof record);
        for (int i = 0; i < count; ++i) {
            m_serials.push_back("KB" + std::to_string(type) + std::to_string(i));
            m_cameras.push_back(
                std::make_unique<ox::sim::Camera>(ox::sim::CameraConfig{.type = type, .serial = m_serials.back()}));
        }
        ox::sim::settle();
        if (module().enumerate(m_devices.get().handle()) != count) {
            throw std::runtime_error("the cameras were not found");
        }
        for (const std::string& serial : m_serials) {
            m_open.push_back(std::make_unique<OpenCamera>(m_devices.get(), serial));
        }
    }
    ~Bench() {
        // Closes the cameras explicitly, as members are destroyed only after this body, which
        // would put enumClose() before the closes. The simulated cameras go afterwards, then the
        // lists, in reverse order of declaration.
        m_open.clear();
        module().enumClose();
    }

    OpenCamera& camera(std::size_t index) { return *m_open[index]; }
    std::size_t size() const { return m_open.size(); }

    // Sets a value in every camera's base setting.
    void set(const std::string& path, const std::string& value) {
        for (auto& open : m_open) {
            write(open->data(), "ImagingSubsystem/Setting/Base/" + path, value);
        }
    }

private:
    OwnList m_libWide{"BenchLibWide"};
    OwnList m_devices{"BenchDevices"};
    std::vector<std::string> m_serials;
    std::vector<std::unique_ptr<ox::sim::Camera>> m_cameras;
    std::vector<std::unique_ptr<OpenCamera>> m_open;
};

// The frames of every camera, each iteration one frame of each; with the memory figures after warm-up.
void capture(benchmark::State& state, Bench& bench, bool cpuTime) {
    for (std::size_t i = 0; i < bench.size(); ++i) {
        bench.camera(i).fill();
    }
    // Each camera goes three times round its queue, 12 frames, before the usage is first read, so
    // page faults from first use during these frames stay out of faults_per_frame.
    for (int frame = 0; frame < kWarmUpFrames; ++frame) {
        for (std::size_t i = 0; i < bench.size(); ++i) {
            bench.camera(i).next();
        }
    }
    const rusage before = usage();
    std::int64_t frames = 0;
    for (auto _ : state) {
        const double cpu = processCpuSeconds();
        for (std::size_t i = 0; i < bench.size(); ++i) {
            bench.camera(i).next();
        }
        // cpuTime has to agree with the registration: ours_capture_raw passes true and is
        // registered with UseManualTime, which needs a time set in every iteration; the other
        // captures pass false and use UseRealTime.
        if (cpuTime) {
            state.SetIterationTime(processCpuSeconds() - cpu);
        }
        ++frames;
    }
    const rusage after = usage();
    for (std::size_t i = 0; i < bench.size(); ++i) {
        bench.camera(i).drain();
    }
    // frames counts iterations, each a round through all the cameras; the lower bound of 1 keeps
    // the division defined when no iteration ran. 12 new faults over 6 rounds give 2.
    state.counters["faults_per_frame"] =
        static_cast<double>(after.ru_minflt + after.ru_majflt - before.ru_minflt - before.ru_majflt) /
        static_cast<double>(std::max<std::int64_t>(frames, 1));
    // Linux reports ru_maxrss in kilobytes. It is the peak of the process since its start, so it
    // includes whatever earlier benchmarks in the same run used.
    state.counters["peak_MB"] = static_cast<double>(after.ru_maxrss) / 1024.0;
}

void ours_capture_raw(benchmark::State& state) {
    Bench bench(kMonoFullSize, 1);
    bench.set("Camera/PixelFormat", "Mono8");
    bench.set("ImageDestination/PixelFormat", "Mono8");
    capture(state, bench, true);
}

// One memcpy of the full Mono8 frame, rotating through as many buffers as there are requests.
void reference_capture_raw(benchmark::State& state) {
    constexpr std::size_t kFrameBytes = std::size_t{2592} * 1944;
    std::vector<std::vector<std::uint8_t>> buffers(kQueued, std::vector<std::uint8_t>(kFrameBytes, 1));
    std::vector<std::uint8_t> frame(kFrameBytes, 2);
    std::size_t next = 0;
    for (auto _ : state) {
        const double cpu = processCpuSeconds();
        std::memcpy(buffers[next].data(), frame.data(), kFrameBytes);
        benchmark::ClobberMemory();
        state.SetIterationTime(processCpuSeconds() - cpu);
        next = (next + 1) % buffers.size();
    }
}

void ours_capture_colour(benchmark::State& state) {
    Bench bench(kColourFullSize, 1);
    bench.set("ImageDestination/PixelFormat", "BGR888Packed");
    capture(state, bench, false);
}

// A constant: the raw frame's time on the cable.
void reference_capture_colour(benchmark::State& state) {
    // At one byte per pixel, 5038848 bytes at 53.2e6 bytes per second take about 94.7 ms. The loop
    // does no work and only reports this time.
    const double seconds = 2592.0 * 1944.0 / kCableBytesPerSecond;
    for (auto _ : state) {
        state.SetIterationTime(seconds);
    }
}

void ours_capture_small(benchmark::State& state) {
    Bench bench(kSmallSensor, 1);
    bench.set("Camera/Aoi/W", "16");
    bench.set("Camera/Aoi/H", "4");
    capture(state, bench, false);
}

void reference_capture_small(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(kUsbFrameSeconds);
    }
}

void ours_capture_four(benchmark::State& state) {
    Bench bench(kColourFullSize, kCameraCount);
    bench.set("ImageDestination/PixelFormat", "BGR888Packed");
    capture(state, bench, false);
}

// The same frames, from one camera alone.
void reference_capture_four(benchmark::State& state) {
    // Runs a real capture, which sets no iteration time of its own, so this pair is registered by
    // hand with UseRealTime instead of through OX_ROW.
    ours_capture_colour(state);
}

// An open camera with nothing queued: the share of a core that the process uses meanwhile.
void idle_camera(benchmark::State& state) {
    Bench bench(kColourFullSize, 1);
    constexpr auto kIdle = std::chrono::milliseconds(500);
    double share = 0.0;
    for (auto _ : state) {
        const double cpu = processCpuSeconds();
        std::this_thread::sleep_for(kIdle);
        // Each pass overwrites share, so the counter shows the last of the two registered
        // iterations. 5 ms of CPU time in the 500 ms sleep give 1 percent; several busy threads
        // could exceed 100.
        share = (processCpuSeconds() - cpu) / std::chrono::duration<double>(kIdle).count();
    }
    state.counters["core_percent"] = share * 100.0;
}

// timing names the method called on the ours half alone; the reference half is registered with
// manual time, so its function has to call SetIterationTime in each iteration.
#define OX_ROW(name, timing)                                                              \
    BENCHMARK(ours_##name)->Name("ours/" #name)->Unit(benchmark::kMillisecond)->timing(); \
    BENCHMARK(reference_##name)->Name("reference/" #name)->Unit(benchmark::kMillisecond)->UseManualTime()

OX_ROW(capture_raw, UseManualTime);
OX_ROW(capture_colour, UseRealTime);
OX_ROW(capture_small, UseRealTime);
BENCHMARK(ours_capture_four)->Name("ours/capture_four")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(reference_capture_four)->Name("reference/capture_four")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(idle_camera)->Name("idle_camera")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
}  // namespace oxsphere
