// What stands in front of one camera, and the last picture taken of it. A picture is rendered only when something
// that it depends on has changed, so a steady stream of frames shares one.
#pragma once

#include <deque>

#include "simulator/optics/Picture.h"
#include "simulator/sensors/Sensor.h"

namespace ox::sim {

struct Shot {
    Size array;
    bool mosaic;
    TestPattern pattern;
    uint32_t frameNumber;  // moves the moving pattern
};

class Stage {
public:
    // Scenes of 10 bits. Null stands for the chart.
    void show(std::shared_ptr<const Scene> scene) { m_scene = std::move(scene); }
    void queue(std::shared_ptr<const Scene> scene) { m_queued.push_back(std::move(scene)); }

    std::shared_ptr<const Bytes> photograph(const Shot& shot, const Readout& readout, const Processing& processing);

private:
    Picture compose(const Shot& shot, const Readout& readout);
    const std::shared_ptr<const Scene>& chart(const Shot& shot);

    std::shared_ptr<const Scene> m_scene;
    std::deque<std::shared_ptr<const Scene>> m_queued;
    std::shared_ptr<const Scene> m_chart;
    bool m_chartIsMosaic = false;
    Picture m_picture;
    std::shared_ptr<Bytes> m_pixels;
};

}  // namespace ox::sim
