#include "simulator/optics/Stage.h"

#include "simulator/optics/Chart.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace ox::sim {
namespace {

// Cameras whose arrays are alike see one chart, kept while any of them uses it. It is drawn outside the lock, so
// that cameras never wait for each other on the way of a frame; two that draw the same chart at once keep either.
std::shared_ptr<const Scene> sharedChart(Size array, bool mosaic) {
    static std::mutex guard;
    static std::map<std::tuple<int, int, bool>, std::weak_ptr<const Scene>> charts;
    const std::tuple key{array.width, array.height, mosaic};
    {
        const std::lock_guard lock(guard);
        if (std::shared_ptr<const Scene> chart = charts[key].lock()) {
            return chart;
        }
    }
    auto drawn = std::make_shared<const Scene>(drawChart(array, mosaic));
    const std::lock_guard lock(guard);
    std::weak_ptr<const Scene>& slot = charts[key];
    if (std::shared_ptr<const Scene> chart = slot.lock()) {
        return chart;
    }
    slot = drawn;
    return drawn;
}

// The pixels of the pictures that cameras hold, so that cameras taking the same picture share them. An entry goes
// with the last camera or frame that uses its pixels.
class Pictures {
public:
    static Pictures& instance() {
        static Pictures pictures;
        return pictures;
    }

    std::shared_ptr<Bytes> find(const Picture& picture) {
        const std::lock_guard lock(m_guard);
        forgetUnused();
        const auto entry = std::ranges::find(m_entries, picture, &Entry::picture);
        return entry != m_entries.end() ? entry->pixels.lock() : nullptr;
    }

    // Pixels that nobody else holds or can find any more, so that they may be rendered anew; else null.
    std::shared_ptr<Bytes> takeForRendering(std::shared_ptr<Bytes> pixels) {
        const std::lock_guard lock(m_guard);
        std::erase_if(m_entries, [&](const Entry& entry) {
            return !entry.pixels.owner_before(pixels) && !pixels.owner_before(entry.pixels);
        });
        return pixels.use_count() == 1 ? pixels : nullptr;
    }

    void remember(const Picture& picture, const std::shared_ptr<Bytes>& pixels) {
        const std::lock_guard lock(m_guard);
        forgetUnused();
        if (std::ranges::find(m_entries, picture, &Entry::picture) == m_entries.end()) {
            m_entries.push_back({picture, pixels});
        }
    }

private:
    struct Entry {
        Picture picture;
        std::weak_ptr<Bytes> pixels;
    };

    void forgetUnused() {
        std::erase_if(m_entries, [](const Entry& entry) { return entry.pixels.expired(); });
    }

    std::mutex m_guard;
    std::vector<Entry> m_entries;
};

// The FPGA makes these itself, so only the frame's size matters to them.
Picture testPicture(const Shot& shot, const Readout& readout) {
    static const auto ramp = std::make_shared<const Scene>(drawGreyRamp());
    static const auto bars = std::make_shared<const Scene>(drawColourBars());
    const bool moving = shot.pattern == TestPattern::MovingColour;
    const int shift = moving ? static_cast<int>(2 * shot.frameNumber % bars->width) : 0;
    return {.scene = moving ? bars : ramp,
            .columns = {.start = shift, .size = readout.columns.size},
            .rows = {.size = readout.rows.size}};
}

}  // namespace

std::shared_ptr<const Bytes> Stage::photograph(const Shot& shot, const Readout& readout, const Processing& processing) {
    Picture picture = shot.pattern == TestPattern::None ? compose(shot, readout) : testPicture(shot, readout);
    picture.processing = processing;
    if (picture != m_picture) {
        Pictures& pictures = Pictures::instance();
        if (std::shared_ptr<Bytes> shared = pictures.find(picture)) {
            m_pixels = std::move(shared);
        } else {
            // Frames that are still on their way, and other cameras, keep the former picture.
            m_pixels = pictures.takeForRendering(std::move(m_pixels));
            if (m_pixels == nullptr) {
                m_pixels = std::make_shared<Bytes>();
            }
            render(picture, *m_pixels);
            pictures.remember(picture, m_pixels);
        }
        m_picture = std::move(picture);
    }
    return m_pixels;
}

Picture Stage::compose(const Shot& shot, const Readout& readout) {
    Picture picture{.scene = m_scene, .columns = readout.columns, .rows = readout.rows, .mosaic = shot.mosaic};
    if (!m_queued.empty()) {
        picture.scene = std::move(m_queued.front());
        m_queued.pop_front();
    }
    if (!picture.scene) {
        picture.scene = chart(shot);
        picture.brightness = readout.exposure_us / kChartExposure_us * readout.gain;
        picture.offset = readout.offset;
    }
    return picture;
}

const std::shared_ptr<const Scene>& Stage::chart(const Shot& shot) {
    if (!m_chart || Size{m_chart->width, m_chart->height} != shot.array || m_chartIsMosaic != shot.mosaic) {
        m_chart = sharedChart(shot.array, shot.mosaic);
        m_chartIsMosaic = shot.mosaic;
    }
    return m_chart;
}

}  // namespace ox::sim
