/*
 * Lends out the scratch planes in which one band's intermediate results lie, and turns a failed
 * primitive's status into an exception.
 */
#include "imageproc/convert/Band.h"

#include "foundation/Error.h"

namespace ox {

void BandMemory::beginBand(int width, int height) {
    m_taken = 0;
    m_width = width;
    m_height = height;
}

Band::Plane BandMemory::takePlane(int depth) {
    if (m_taken == m_planes.size()) {
        m_planes.emplace_back();
    }
    // Samples are stored as words, so one block serves either depth. If the outer vector grows,
    // the inner ones are moved with their buffers, so planes already handed out stay valid. Old
    // contents are not cleared.
    std::vector<std::uint16_t>& memory = m_planes[m_taken++];
    const std::size_t samples = static_cast<std::size_t>(m_width) * m_height;
    if (memory.size() < samples) {
        memory.resize(samples);
    }
    const int bytes = depth > 8 ? 2 : 1;
    return {reinterpret_cast<std::uint8_t*>(memory.data()), m_width * bytes, m_width, m_height};
}

Band BandMemory::takeBand(ColourModel model, int depth, int components) {
    Band band{model, depth, components};
    for (int component = 0; component < components; ++component) {
        band.planes[component] = takePlane(depth);
    }
    return band;
}

void checkConversion(prim::Status status, const char* primitive, const char* kernel) {
    if (status != prim::Status::Ok) {
        ThrowInternalException(std::string("ox::CFltFormatConvert::") + kernel, prim::code(status),
                               std::string("(") + primitive + ")");
    }
}

}  // namespace ox
